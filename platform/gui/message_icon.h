#pragma once
// The icon a message box shows: what kind of news it brings. kNone is a
// plain box (OK button, no icon).

enum class MessageIcon { kError, kWarning, kInformation, kNone };
