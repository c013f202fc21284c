#include "core/convert/beam_search.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "core/dict_weights.h"

namespace kavri::convert {

namespace {

// Gives each node of a position the class of its last word, so that the seam bonus onto one
// edge is computed once per word rather than once per node.
// Classes are numbered in the order their words first come; a small table by word number
// finds a node's class without comparing it with every class before.
void classify(const std::vector<Node>& nodes, std::vector<uint8_t>& classes, SearchScratch& s) {
  static_assert(kBeam < kNoClass && 2 * kBeam <= kClassSlots);
  s.classWords.clear();
  s.classSlots.fill(kNoClass);
  classes.resize(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Edge* e = nodes[i].edge;
    classes[i] = kNoClass;
    if (!e) continue;
    size_t slot = static_cast<size_t>(e->wordKey) & (kClassSlots - 1);
    for (;; slot = (slot + 1) & (kClassSlots - 1)) {
      uint8_t c = s.classSlots[slot];
      if (c == kNoClass) {
        c = static_cast<uint8_t>(s.classWords.size());
        s.classSlots[slot] = c;
        s.classWords.push_back(e);
        classes[i] = c;
        break;
      }
      const Edge* r = s.classWords[c];
      if (r->wordKey == e->wordKey && r->entry.word == e->entry.word) {
        classes[i] = c;
        break;
      }
    }
  }
}

// The triple history of each node of a position: its last word and the one before it, when
// some word triple begins with them.
void findHistories(const Dictionary& dict, const Lattice& lat, size_t p,
                   std::vector<uint64_t>& histories) {
  const std::vector<Node>& nodes = lat.nodes[p];
  histories.assign(nodes.size(), 0);
  if (!dict.wordPairs.hasTriples()) return;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Edge* last = nodes[i].edge;
    if (!last || last->from == 0) continue;
    const Edge* before = lat.nodes[last->from][nodes[i].prevIndex].edge;
    if (before) histories[i] = dict.wordPairs.tripleHistory(before->wordKey, last->wordKey);
  }
}

// Slack on a seam bound when it is compared with a score: the bound and the bonuses it
// bounds are summed in other orders, so their floats may differ in the last bits.
constexpr float kBoundSlack = 1e-3f;

// What a seam from a node can use beyond the characters' counts.
constexpr uint8_t kPairSeam = 1;    // its last word begins some word pair
constexpr uint8_t kTripleSeam = 2;  // its last two words begin some triple

void findSeamKinds(const Dictionary& dict, const std::vector<Node>& nodes,
                   const std::vector<uint64_t>& histories, std::vector<uint8_t>& kinds) {
  kinds.assign(nodes.size(), 0);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].edge && startsPairs(dict, *nodes[i].edge)) kinds[i] |= kPairSeam;
    if (histories[i] != 0) kinds[i] |= kTripleSeam;
  }
}

// Moves the entry at i of a max-heap of pending scores down to its place.
void siftDown(std::vector<Pending>& heap, size_t i) {
  Pending moving = heap[i];
  for (;;) {
    size_t child = 2 * i + 1;
    if (child >= heap.size()) break;
    if (child + 1 < heap.size() && heap[child + 1].score > heap[child].score) ++child;
    if (heap[child].score <= moving.score) break;
    heap[i] = heap[child];
    i = child;
  }
  heap[i] = moving;
}

// The beam-th best score the incoming edges give before seam bonuses (and with the least any
// seam adds), or -infinity when fewer nodes arrive: at least beam nodes score that much, so
// none below it is kept.
float seedFloor(const std::vector<Incoming>& in, size_t beam, SearchScratch& s) {
  size_t total = 0;
  for (const Incoming& x : in) total += x.nodes->size();
  if (total < beam) return -std::numeric_limits<float>::infinity();
  // A merge of the edges' score lists, each best first since the nodes are.
  std::vector<Pending>& heap = s.pending;
  heap.clear();
  for (uint32_t j = 0; j < in.size(); ++j)
    heap.push_back(
        Pending{in[j].nodes->front().score + in[j].edge->logp + in[j].extra + in[j].low, j, 0});
  for (size_t i = heap.size() / 2; i-- > 0;) siftDown(heap, i);
  float floor = 0.0f;
  for (size_t k = 0; k < beam; ++k) {
    Pending& top = heap.front();
    floor = top.score;
    const Incoming& x = in[top.edge];
    if (++top.node < x.nodes->size()) {
      top.score = (*x.nodes)[top.node].score + x.edge->logp + x.extra + x.low;
    } else {
      top = heap.back();
      heap.pop_back();
    }
    if (!heap.empty()) siftDown(heap, 0);
  }
  return floor;
}

// Keeps the beam best nodes of a position, best first (equal scores in arrival order).
void prune(std::vector<Node>& nodes, size_t beam) {
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const Node& a, const Node& b) { return a.score > b.score; });
  if (nodes.size() > beam) nodes.resize(beam);
}

// Adds a kept node's score to the heap of the best beam and raises the floor to the lowest of
// them once there are beam: no node below that can be among the kept.
void raiseFloor(std::vector<float>& best, size_t beam, float score, float& floor) {
  auto greater = std::greater<float>();
  if (best.size() < beam) {
    best.push_back(score);
    std::push_heap(best.begin(), best.end(), greater);
  } else if (score > best.front()) {
    std::pop_heap(best.begin(), best.end(), greater);
    best.back() = score;
    std::push_heap(best.begin(), best.end(), greater);
  }
  if (best.size() == beam) floor = std::max(floor, best.front());
}

// Sets memo[c] for each seam asked onto next: the kept ones first, while the word pairs of the
// others are fetched, then those worked out.
void fillSeams(const Dictionary& dict, const Edge& next, float* memo, SearchScratch& s) {
  s.unknownSeams.clear();
  for (const AskedSeam& a : s.asked) {
    const float* kept = s.seams.find(SeamMemo::keyOf(*a.prev, next));
    if (kept != nullptr) {
      memo[a.cls] = *kept;
      continue;
    }
    s.unknownSeams.push_back(a);
    if (next.pairBound > 0 && startsPairs(dict, *a.prev))
      dict.wordPairs.prefetchPair(a.prev->wordKey, next.wordKey);
  }
  for (const AskedSeam& a : s.unknownSeams)
    memo[a.cls] = s.seams.add(dict, *a.prev, next, SeamMemo::keyOf(*a.prev, next));
}

// Finds the nodes of position t from the final nodes before it: every searched edge ending
// at t extends every node of its start, start by start and edge by edge in list order. Out of
// line: folded into the loop of its one caller it leaves its own small calls (the pushes, the
// sort's order) out of line instead, which costs more.
[[gnu::noinline]] void searchPosition(const Dictionary& dict, Lattice& lat, size_t t,
                                      SearchScratch& s) {
  s.incoming.clear();
  const SentenceScorer scorer(dict);
  const bool modelled = scorer.trigramModel();
  for (size_t p = t > kMaxSpan ? t - kMaxSpan : 0; p < t; ++p) {
    const std::vector<Node>& here = lat.nodes[p];
    if (here.empty()) continue;
    std::vector<uint8_t>& classes = lat.lastClasses[p];
    if (classes.size() != here.size()) classify(here, classes, s);
    std::vector<uint64_t>& histories = lat.histories[p];
    std::vector<uint8_t>& kinds = lat.seamKinds[p];
    if (modelled) {
      // The model scores every seam itself: no word pair or triple is looked up.
      histories.assign(here.size(), 0);
      kinds.assign(here.size(), 0);
    } else {
      if (histories.size() != here.size()) findHistories(dict, lat, p, histories);
      if (kinds.size() != here.size()) findSeamKinds(dict, here, histories, kinds);
    }
    // The edges searched from p that end at t, in their span's order.
    for (const KeptEdge& k : lat.kept[p]) {
      if (k.to != t) continue;
      const Edge& e = *k.edge;
      float start = p == 0 ? clauseLift(dict, e, ClauseSide::Start) : 0.0f;
      groupOf(dict, e);
      s.incoming.push_back(
          Incoming{&e, &here, &classes, &histories, &kinds, start, modelled ? e.liftLow : 0.0f});
    }
  }
  std::vector<Node>& target = lat.nodes[t];
  target.clear();
  lat.lastClasses[t].clear();
  lat.histories[t].clear();
  lat.seamKinds[t].clear();
  const size_t beam = modelled ? kModelBeam : kBeam;
  float floor = seedFloor(s.incoming, beam, s);
  s.best.clear();
  for (const Incoming& in : s.incoming) {
    const Edge& e = *in.edge;
    const std::vector<Node>& here = *in.nodes;
    groupOf(dict, e);
    if (s.memo.size() < here.size()) {
      s.memo.resize(here.size());
      s.memoEdge.resize(here.size(), 0);
    }
    uint64_t edgeNumber = ++s.edgeCount;
    // The most a seam from a node of each kind can add, with the slack: most nodes' last words
    // begin no word pair and no triple, and a node that cannot reach the floor is not asked.
    float pairReach = e.pairBound > 0 ? pairWeight(dict) * e.pairBound : 0.0f;
    float tripleReach = e.tripleBound > 0 ? kTripleWeight * e.tripleBound : 0.0f;
    float base = e.charBound + kBoundSlack + (modelled ? e.liftHigh : 0.0f);
    const std::array<float, 4> reach = {base, base + pairReach, base + tripleReach,
                                        base + pairReach + tripleReach};
    // Read through plain pointers: the pushes onto the target would make the compiler load
    // every vector's bounds again on each node.
    const Node* nodes = here.data();
    const uint8_t* kinds = in.seamKinds->data();
    const uint8_t* classes = in.classes->data();
    const uint64_t* histories = in.histories->data();
    float* memo = s.memo.data();
    uint64_t* memoEdge = s.memoEdge.data();
    const float logp = e.logp;
    const float extra = in.extra;
    const float bound = e.bonusBound + kBoundSlack;
    const auto count = static_cast<uint32_t>(here.size());
    // The nodes are best first: the edge stops at the first one that cannot reach the floor.
    // The nodes that may reach it are listed first, with the seams they ask (one per class of
    // their last words), so that the memory of all the seams is fetched at once.
    s.asked.clear();
    s.reaching.clear();
    for (uint32_t i = 0; i < count; ++i) {
      const Node& node = nodes[i];
      float score = node.score + logp + extra;
      if (score + bound < floor) break;
      if (!node.edge) {
        s.reaching.push_back(i);
        continue;
      }
      if (score + reach[kinds[i]] < floor) continue;
      s.reaching.push_back(i);
      uint8_t c = classes[i];
      if (e.tripleBound > 0 && histories[i] != 0)
        dict.wordPairs.prefetchTriple(histories[i], e.wordKey);
      if (memoEdge[c] == edgeNumber) continue;
      memoEdge[c] = edgeNumber;
      s.asked.push_back(AskedSeam{node.edge, c});
      s.seams.prefetch(SeamMemo::keyOf(*node.edge, e));
    }
    fillSeams(dict, e, memo, s);
    for (uint32_t i : s.reaching) {
      const Node& node = nodes[i];
      float score = node.score + logp + extra;
      if (node.edge) {
        score += memo[classes[i]];
        if (e.tripleBound > 0 && histories[i] != 0) score += scorer.triple(histories[i], e.wordKey);
      }
      LanguageModel::State after;
      if (modelled) {
        // Under the model a seam may cost: the floor rises with the best scores found, so
        // that the nodes no seam can lift to it are neither scored nor sorted.
        if (score + e.liftHigh + kBoundSlack < floor) continue;
        score += s.lifts.lift(scorer, node.lm, e, after);
        if (score < floor) continue;
        target.push_back(Node{score, i, &e, after});
        raiseFloor(s.best, beam, score, floor);
        continue;
      }
      if (score >= floor) target.push_back(Node{score, i, &e, after});
    }
  }
  prune(target, beam);
}

// What a path's last character gains from its first: some clauses are framed (当 ... 时).
float frameLift(const Dictionary& dict, const Lattice& lat, const Node& final) {
  const Edge& lastEdge = *final.edge;
  if (lastEdge.from == 0 || lastEdge.lastChar.empty()) return 0.0f;
  const Node* node = &final;
  while (node->edge->from != 0) node = &lat.nodes[node->edge->from][node->prevIndex];
  return SentenceScorer(dict).frame(node->edge->firstChar, lastEdge.lastChar);
}

// The final nodes best first once the last word of each has its clause-end and frame lifts.
void rankFinals(const Dictionary& dict, const Lattice& lat, SearchScratch& s) {
  const std::vector<Node>& last = lat.nodes[lat.n];
  s.finals.clear();
  for (size_t i = 0; i < last.size(); ++i)
    s.finals.push_back(Final{last[i].score + clauseLift(dict, *last[i].edge, ClauseSide::End) +
                                 frameLift(dict, lat, last[i]),
                             static_cast<uint32_t>(i)});
  std::stable_sort(s.finals.begin(), s.finals.end(),
                   [](const Final& a, const Final& b) { return a.score > b.score; });
}

}  // namespace

// Searches the positions from dirty on; the nodes before it are those of the last call.
void search(const Dictionary& dict, Lattice& lat, size_t dirty, SearchScratch& s) {
  size_t n = lat.n;
  lat.nodes.resize(n + 1);
  lat.lastClasses.resize(n + 1);
  lat.histories.resize(n + 1);
  lat.seamKinds.resize(n + 1);
  for (size_t t = dirty; t <= n; ++t) searchPosition(dict, lat, t, s);
}

void extract(const Dictionary& dict, const Lattice& lat, size_t limit, SearchScratch& s,
             std::vector<Candidate>& out) {
  const std::vector<Node>& last = lat.nodes[lat.n];
  if (last.empty()) return;
  rankFinals(dict, lat, s);
  size_t k = std::min(last.size(), limit);
  std::unordered_set<std::string>& produced = s.produced;
  produced.clear();
  for (size_t r = 0; r < k; ++r) {
    s.path.clear();
    const Node* node = &last[s.finals[r].index];
    float score = s.finals[r].score;
    while (node->edge) {
      s.path.push_back(node->edge);
      if (node->edge->from == 0) break;
      node = &lat.nodes[node->edge->from][node->prevIndex];
    }
    std::reverse(s.path.begin(), s.path.end());
    Candidate c;
    bool hasName = false;
    bool hasLearned = false;
    uint16_t syllables = 0;
    for (const Edge* e : s.path) {
      c.word += e->entry.word;
      if (!c.pinyin.empty()) c.pinyin += ' ';
      c.pinyin += e->entry.pinyin;
      hasName |= e->entry.type == kTypeName;
      hasLearned |= e->entry.type == kTypeLearned;
      syllables = static_cast<uint16_t>(syllables + syllablesOf(e->entry.pinyin));
      c.sylEnds.push_back(syllables);
    }
    if (c.word.empty() || !produced.insert(c.word).second) continue;
    c.freq = 0;
    c.lastUsed = 0;
    c.cat = 0;
    c.type = hasName ? kTypeName : hasLearned ? kTypeLearned : kTypeWord;
    c.score = score;
    out.push_back(std::move(c));
  }
}

}  // namespace kavri::convert
