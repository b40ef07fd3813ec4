#pragma once
// "Parameters...": the width, height and format of a raw first source. It
// starts from the values it is given, the size accepted last time taking
// their place, and remembers the size it accepts.

#include <QDialog>

struct RawParameters;
class QComboBox;
class QLabel;
class QLineEdit;

class CRutabagaSet : public QDialog {
 public:
  // `parameters` gives the starting values and takes the accepted ones.
  CRutabagaSet(RawParameters* parameters, QWidget* parent = nullptr);

  void accept() override;

 private:
  // Shows why the size was refused, the whole message readable.
  void ShowProblem();

  RawParameters* const parameters_;
  QLineEdit* width_;
  QLineEdit* height_;
  QComboBox* format_;
  QLabel* problem_;  // why the size was refused
};
