#pragma once
// The back-end's message boxes shown through the shell's prompter; for
// back-end parts that run on the user interface's thread.

#include "mainprog/backend/navigator_ports.h"

class Prompter;
class QWidget;

class PrompterNotifier final : public Notifier {
 public:
  // Neither is owned; `owner` owns the message boxes.
  PrompterNotifier(Prompter* prompter, QWidget* owner) : prompter_(prompter), owner_(owner) {}
  void Message(const std::string& text, const std::string& caption, MessageIcon icon) override;

 private:
  Prompter* prompter_;
  QWidget* owner_;
};
