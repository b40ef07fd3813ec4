#pragma once
// The prompter is shared by every program; it lives with the other GUI pieces.

#include "platform/gui/prompter.h"
