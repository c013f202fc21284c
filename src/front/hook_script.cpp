// The input session's output script: the engine works in Simplified text throughout, and
// only the candidates shown and the text typed are written in the script of the setting.
#include <algorithm>

#include "core/engine.h"
#include "front/hook_session.h"

namespace kavri {

bool InputSession::loadScript(const std::string& dataDirUtf8, std::string& why) {
  return script_.load(dataDirUtf8 + "/" + kScriptFileName, why);
}

std::string InputSession::inScript(std::string_view simplified) const {
  return script_.convert(simplified, eng_.settings().script);
}

void InputSession::typeText(std::string_view simplified) {
  type(inScript(simplified));
}

const std::vector<Candidate>* InputSession::shownCandidates() const {
  const std::vector<Candidate>& list = eng_.candidates();
  const OutputScript script = eng_.settings().script;
  if (script == OutputScript::simplified || script_.empty()) return &list;
  const std::string& prefix = eng_.editPrefix();
  const std::string& suffix = eng_.editSuffix();
  const bool same =
      shown_.script == script && shown_.prefixFrom == prefix && shown_.suffixFrom == suffix &&
      std::equal(list.begin(), list.end(), shown_.from.begin(), shown_.from.end(),
                 [](const Candidate& c, const std::string& w) { return c.word == w; });
  if (same) return &shown_.candidates;
  Shown s;
  s.script = script;
  s.prefixFrom = prefix;
  s.suffixFrom = suffix;
  s.prefix = inScript(prefix);
  s.suffix = inScript(suffix);
  s.from.reserve(list.size());
  s.candidates.reserve(list.size());
  for (const Candidate& c : list) {
    s.from.push_back(c.word);
    Candidate shown = c;
    const std::string_view w = c.word;
    // A sentence under correction: the fixed parts convert apart from the replaced one,
    // so that the window's brackets still enclose the replaced part alone.
    if (eng_.editMode() && w.size() >= prefix.size() + suffix.size() && w.starts_with(prefix) &&
        w.ends_with(suffix)) {
      shown.word = s.prefix +
                   inScript(w.substr(prefix.size(), w.size() - prefix.size() - suffix.size())) +
                   s.suffix;
    } else {
      shown.word = inScript(w);
    }
    s.candidates.push_back(std::move(shown));
  }
  shown_ = std::move(s);
  return &shown_.candidates;
}

const std::vector<Candidate>* InputSession::shownNextWords() const {
  const OutputScript script = eng_.settings().script;
  if (script == OutputScript::simplified || script_.empty()) return &nextWords_;
  shownNext_ = nextWords_;
  for (Candidate& c : shownNext_) c.word = inScript(c.word);
  return &shownNext_;
}

}  // namespace kavri
