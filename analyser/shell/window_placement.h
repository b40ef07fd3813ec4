#pragma once
// Where the main window was: its outer rectangle in screen coordinates, kept
// as the decimal texts "Top", "Left", "Right" and "Bottom" under
// HKEY_CURRENT_USER "Software\Veloran\Tanvore".

#include <QRect>

inline constexpr const char* kWindowPlacementKey = "Software\\Veloran\\Tanvore";

// The stored rectangle's edges (right and bottom exclusive, as saved).
struct WindowEdges {
  int left = 0;
  int top = 0;
  int right = 700;
  int bottom = 500;
};

// The outer rectangle to restore from stored edges: 1000 x 700 at (0, 0)
// when right or bottom lies below 100, else the edges' absolute extents.
QRect RestoredRect(const WindowEdges& edges);

// The outer rectangle moved and, where it must be, shrunk to lie on the
// available screen area, never below the window's minimum size (a window
// larger than the screen then starts at its left and top). A rectangle
// stored on a bigger or another screen comes back where it can be seen.
QRect PlaceOnScreen(const QRect& outer, const QRect& available, const QSize& minimum);

// The stored edges; the defaults (0, 0, 700, 500) for any value missing.
WindowEdges LoadWindowEdges();
// Stores the outer rectangle; false when the key cannot be written.
bool SaveWindowPlacement(const QRect& outer);
