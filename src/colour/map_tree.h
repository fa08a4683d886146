// A k-d tree over the palette for MAP's exact nearest-colour search.
#pragma once

#include <cstdint>

#include "colour/rgb.h"

constexpr int kTreeNodes = 128; // a tree over 256 colours needs 127
constexpr int kLeafEntries = 4;

struct ColourTreeNode {
    int16_t isLeaf;
    // inner node
    int16_t lowerChild;
    int16_t upperChild;
    uint8_t axis;  // 0 red, 1 green, 2 blue
    uint8_t split; // lower half: values up to split; upper half: values from split on
    // leaf
    int16_t entryCount;
    uint8_t entries[kLeafEntries][4]; // red, green, blue, palette index
};

struct ColourTree {
    ColourTreeNode nodes[kTreeNodes]; // node 0 is the root
    int nodeCount;
};

// Builds the subtree over count (at most 256) palette indices of list, reordering the list, and returns its
// node number. Start with nodeCount 0 to build a whole tree; no indices give one empty leaf.
int tree_build(ColourTree& tree, uint8_t* list, int count);
// The palette index nearest to colour in squared RGB distance; among equal distances the entry met first in
// the search. Index 0 for an empty tree.
uint8_t tree_search(const ColourTree& tree, Rgb colour);
