#pragma once
// Brackets a long operation: the action controls go off on entry and come on
// again on exit, also when an error ends the operation early.  A close of the
// window asked for meanwhile cancels the operation and happens at its end.

class TForm1;

class LongOperation {
 public:
  explicit LongOperation(TForm1& form);
  ~LongOperation();
  LongOperation(const LongOperation&) = delete;
  LongOperation& operator=(const LongOperation&) = delete;

 private:
  TForm1& form_;
};
