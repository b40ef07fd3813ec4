#pragma once
// The program's own icons, drawn rather than loaded: the dialog's icon and
// the pictures on its buttons.

#include <QIcon>

enum class SablemereGlyph { kProgram, kOpen, kGraph, kRun, kPause, kBackward, kStep, kStepBack, kReset, kDump, kStopDump };

QIcon SablemereIcon(SablemereGlyph glyph);
