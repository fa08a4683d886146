// MAKEPAL's division of the colour space into boxes of least squared error.
#pragma once

#include <cstdint>

#include "colour/makepal_histogram.h"

struct ColourBox {
    double variance; // sum over the box's pixels and the three axes of the squared distance from the mean
    double mean[3];  // mean 5-bit level along red, green, blue
    uint32_t pixelCount;
    uint16_t axisCounts[3][kColourLevels]; // pixels of the box at each level of each axis
    uint8_t lower[3];                      // first level inside the box on each axis
    uint8_t upper[3];                      // end level on each axis (exclusive)
};

constexpr int kMaxBoxes = 256;

// The result boxes and, per axis, the two halves that a cut along it would give.
struct BoxTable {
    ColourBox boxes[kMaxBoxes];
    ColourBox lowerHalf[3];
    ColourBox upperHalf[3];
};

// The largest single-precision real: as a lower half's variance it marks an axis that cannot be cut.
constexpr double kUnsplittable = 3.4028234663852886e+38;

// Recomputes variance and mean from axisCounts, the bounds and pixelCount (an empty box keeps its means).
void box_stats(ColourBox& box);
// Finds the cut along one axis and fills the two halves; an axis one level wide only marks low unsplittable.
void box_split_axis(const ColourHistogram& h, const ColourBox& box, int axis, ColourBox& low,
                    ColourBox& high);
// Cuts box along the axis whose halves have the least total variance (the lowest axis among equals): box
// becomes the lower half and newBox the upper one. False when the box is empty, has no variance, or no axis
// can be cut.
bool box_split(BoxTable& table, const ColourHistogram& h, ColourBox& box, ColourBox& newBox);
// The box among the first n with the largest variance, the highest index among equals; -1 when all are 0.
int pick_box(const BoxTable& table, int n);
