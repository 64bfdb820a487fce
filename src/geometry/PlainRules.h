#pragma once
// The rules as they read, step by step, kept to check the fast paths against: only the
// tests and benchmarks use these. (Where a plain rule is also the way the program works in
// some case, it stays in the kit's own header.)

#include "geometry/Bezier.h"

// EdgeLine with each offset the stored real quotient, against which the integer steps are
// checked.
void EdgeLinePlain(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   EdgeTable& edgeTab);

// TraceBezier with both coordinates stepped together, as the demo does.
BezierTrace TraceBezierPlain(const ControlPoints& bezierPoints, std::uint8_t bezierCount);
