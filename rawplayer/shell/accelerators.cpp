/*
 * Binds keys to command numbers in one table, which the main dialog walks to make an action for
 * each entry on a window. The commands mean nothing here; the dialog's handler gives them their
 * effect.
 */
#include "rawplayer/shell/accelerators.h"

const std::vector<Accelerator>& AcceleratorTable() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and later calls give the same table.
  static const std::vector<Accelerator> table = [] {
    // The keypad flag makes a different key of the same digit: 4 alone shows the V plane, while 4
    // on the keypad goes one frame back.
    const int pad = Qt::KeypadModifier;
    return std::vector<Accelerator>{
        {QKeySequence(Qt::Key_1), kCmdVisualColour},
        {QKeySequence(Qt::Key_2), kCmdVisualY},
        {QKeySequence(Qt::Key_3), kCmdVisualU},
        {QKeySequence(Qt::Key_4), kCmdVisualV},
        {QKeySequence(Qt::Key_6), 32805},
        {QKeySequence(Qt::Key_7), 32806},
        {QKeySequence(Qt::Key_8), 32807},
        {QKeySequence(Qt::Key_9), 32808},
        {QKeySequence(Qt::Key_0), 32809},
        {QKeySequence(Qt::Key_QuoteLeft), kCmdInspector},
        {QKeySequence(Qt::Key_G), kCmdGrid},
        {QKeySequence(Qt::Key_Left), kCmdPreviousFrame},
        {QKeySequence(pad | Qt::Key_4), kCmdPreviousFramePad},
        {QKeySequence(Qt::Key_Right), kCmdNextFrame},
        {QKeySequence(pad | Qt::Key_6), kCmdNextFramePad},
        {QKeySequence(Qt::Key_Up), kCmdPlayForward},
        {QKeySequence(pad | Qt::Key_8), kCmdPlayForwardPad},
        {QKeySequence(Qt::Key_Down), kCmdPlayBackward},
        {QKeySequence(pad | Qt::Key_2), kCmdPlayBackwardPad},
        {QKeySequence(Qt::Key_Space), kCmdStop},
        {QKeySequence(Qt::Key_Home), kCmdFirstFrame},
        {QKeySequence(pad | Qt::Key_7), kCmdFirstFramePad},
        {QKeySequence(Qt::Key_End), kCmdLastFrame},
        {QKeySequence(pad | Qt::Key_1), kCmdLastFramePad},
        {QKeySequence(Qt::Key_F5), kCmdShowSource},
        {QKeySequence(Qt::Key_F6), kCmdShowOriginal},
        {QKeySequence(Qt::Key_F7), kCmdShowResult},
        {QKeySequence(Qt::Key_F4), kCmdArrangement},
        {QKeySequence(Qt::Key_R), kCmdReopenOriginal},
        {QKeySequence(Qt::Key_N), kCmdNativeSize},
    };
  }();
  return table;
}
