#pragma once
// SIGTERM and SIGINT close the window as its close button would, so that a
// logout or a Ctrl+C ends the program normally, with exit code 0.

#include <QObject>

class QSocketNotifier;
class QWidget;

class CloseOnSignal : public QObject {
  Q_OBJECT

 public:
  explicit CloseOnSignal(QWidget* window);
  ~CloseOnSignal() override;

 private:
  void Arrived();

  QWidget* window_;
  QSocketNotifier* notifier_ = nullptr;
};
