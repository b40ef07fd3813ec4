#pragma once
// The last row of a dialog: OK (1) and Cancel at the right, OK the default
// button; OK accepts the dialog and Cancel rejects it.

class QDialog;
class QHBoxLayout;

QHBoxLayout* OkCancelRow(QDialog* dialog, int cancelId);
