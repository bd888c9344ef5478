// Antialiased points, lines and quadrilaterals for the analogue clock: a
// clock angle turned into a pixel on an ellipse, and points with fractional
// coordinates spread over the pixels around them, pixel by pixel through
// GetPixel and SetPixel.
#pragma once
#include <windows.h>
#include <cesys.h>

#include "core/halyard.h"

// The pixel at angle (degrees, 0 straight up, growing clockwise; fractions
// of a degree are dropped) on the ellipse of width x height centred at
// (cx, cy). Returns out.
POINT* DialPoint(POINT* out, int cx, int cy, int width, int height, double angle);
// Replaces the pixel (x, y), both truncated, by colour x cover + the pixel
// already there x keep, per channel (rounded half up, at most 255).
void BlendPixel(DrawSurface* surface, double x, double y, double keep, double cover,
                COLORREF colour);
// A point with fractional coordinates over the up to four pixels around it.
void PlotPointAA(DrawSurface* surface, double x, double y, COLORREF colour);
// A line walked along its major axis, both end points included.
void DrawLineAA(DrawSurface* surface, int x0, int y0, int x1, int y1, COLORREF colour);
// The closed outline 0 -> 1 -> 2 -> 3 -> 0.
void DrawQuadAA(DrawSurface* surface, const POINT* points, COLORREF colour);
