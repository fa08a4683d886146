#include "colour/map_tree.h"

namespace {

// The axis along which the colours of the list spread widest; a later axis wins a tie.
int widest_axis(const uint8_t* list, int count) {
    int best = 0;
    int bestRange = -1;
    for (int a = 0; a < 3; ++a) {
        const uint8_t* values = palette_axis(a);
        int low = 255;
        int high = 0;
        for (int i = 0; i < count; ++i) {
            const int v = values[list[i]];
            if (v < low) low = v;
            if (v > high) high = v;
        }
        if (high - low >= bestRange) {
            bestRange = high - low;
            best = a;
        }
    }
    return best;
}

// Stable: each index goes after every earlier one of equal or smaller value, so equal colours keep the order
// that decides which of them a search meets first.
void sort_by_axis(uint8_t* list, int count, int axis) {
    const uint8_t* values = palette_axis(axis);
    for (int i = 1; i < count; ++i) {
        const uint8_t index = list[i];
        int j = i;
        for (; j > 0 && values[list[j - 1]] > values[index]; --j)
            list[j] = list[j - 1];
        list[j] = index;
    }
}

void make_leaf(ColourTreeNode& node, const uint8_t* list, int count) {
    node.isLeaf = 1;
    node.entryCount = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i) {
        node.entries[i][0] = g_palette.red[list[i]];
        node.entries[i][1] = g_palette.green[list[i]];
        node.entries[i][2] = g_palette.blue[list[i]];
        node.entries[i][3] = list[i];
    }
}

// The search colour and the box of colour space that the node being visited covers.
struct Search {
    const ColourTree* tree;
    int colour[3];
    int lowerBound[3];
    int upperBound[3];
    int32_t bestDistance;
    uint8_t bestIndex;
};

constexpr int32_t kNoDistance = 196605; // above any real squared distance (3 × 255² = 195075)
constexpr int kOpenBound = 1000;        // outside every component value

int32_t square(int d) {
    return d * d;
}

// True when the sphere of the best distance lies wholly inside the current bounds: no colour outside them can
// be nearer, so the search is over.
bool search_done(const Search& s) {
    for (int a = 0; a < 3; ++a) {
        if (square(s.colour[a] - s.lowerBound[a]) <= s.bestDistance) return false;
        if (square(s.colour[a] - s.upperBound[a]) <= s.bestDistance) return false;
    }
    return true;
}

// Whether the box between the bounds comes within the best distance of the search colour.
bool bounds_within_reach(const Search& s) {
    int32_t sum = 0;
    for (int a = 0; a < 3; ++a) {
        const int v = s.colour[a];
        if (v < s.lowerBound[a]) sum += square(v - s.lowerBound[a]);
        if (v > s.upperBound[a]) sum += square(v - s.upperBound[a]);
        if (sum > s.bestDistance) return false;
    }
    return true;
}

// A candidate replaces the best only when strictly nearer, so the first entry met keeps a tie.
bool visit_leaf(Search& s, const ColourTreeNode& node) {
    for (int i = 0; i < node.entryCount; ++i) {
        const uint8_t* e = node.entries[i];
        int32_t d = 0;
        int a = 0;
        for (; a < 3; ++a) {
            d += square(s.colour[a] - e[a]);
            if (d >= s.bestDistance) break;
        }
        if (a < 3) continue;
        s.bestDistance = d;
        s.bestIndex = e[3];
    }
    return search_done(s);
}

// Returns true when the search has ended.
bool visit(Search& s, int nodeNumber) {
    const ColourTreeNode& node = s.tree->nodes[nodeNumber];
    if (node.isLeaf) return visit_leaf(s, node);
    const int a = node.axis;
    const bool lowerFirst = s.colour[a] <= node.split;
    int& nearBound = lowerFirst ? s.upperBound[a] : s.lowerBound[a];
    int& farBound = lowerFirst ? s.lowerBound[a] : s.upperBound[a];
    const int nearChild = lowerFirst ? node.lowerChild : node.upperChild;
    const int farChild = lowerFirst ? node.upperChild : node.lowerChild;

    int saved = nearBound;
    nearBound = node.split;
    bool ended = visit(s, nearChild);
    nearBound = saved;
    if (ended) return true;

    saved = farBound;
    farBound = node.split;
    if (bounds_within_reach(s)) ended = visit(s, farChild);
    farBound = saved;
    if (ended) return true;
    return search_done(s);
}

} // namespace

// Odd lists build their lower half first, even ones their upper half; this only decides the node numbers.
int tree_build(ColourTree& tree, uint8_t* list, int count) {
    const int number = tree.nodeCount++;
    ColourTreeNode& node = tree.nodes[number];
    if (count <= kLeafEntries) {
        make_leaf(node, list, count);
        return number;
    }
    const int axis = widest_axis(list, count);
    sort_by_axis(list, count, axis);
    const int half = count / 2;
    node.isLeaf = 0;
    node.axis = static_cast<uint8_t>(axis);
    node.split = palette_axis(axis)[list[half - 1]];
    if (count & 1) {
        node.lowerChild = static_cast<int16_t>(tree_build(tree, list, half));
        node.upperChild = static_cast<int16_t>(tree_build(tree, list + half, count - half));
    } else {
        node.upperChild = static_cast<int16_t>(tree_build(tree, list + half, count - half));
        node.lowerChild = static_cast<int16_t>(tree_build(tree, list, half));
    }
    return number;
}

uint8_t tree_search(const ColourTree& tree, Rgb colour) {
    Search s{};
    s.tree = &tree;
    s.colour[0] = colour.red;
    s.colour[1] = colour.green;
    s.colour[2] = colour.blue;
    for (int a = 0; a < 3; ++a) {
        s.lowerBound[a] = -kOpenBound;
        s.upperBound[a] = kOpenBound;
    }
    s.bestDistance = kNoDistance;
    s.bestIndex = 0;
    visit(s, 0);
    return s.bestIndex;
}
