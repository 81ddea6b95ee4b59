#pragma once
// The test double of the window's dialogs and message boxes: a test queues
// what the next dialogs "choose" and reads back every message box shown.

#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "app/ui_seam.h"

namespace zorn::test {

class FakeSeam final : public UiSeam {
 public:
  struct Message {
    QString caption;
    QString text;
    MessageIcon icon;
  };

  // The next open (or save) dialog chooses path; with no answer queued a
  // dialog is cancelled.
  void ChooseNextOpen(const QString& path) { opens.push_back(path); }
  void ChooseNextSave(const QString& path) { saves.push_back(path); }

  std::optional<QString> ChooseOpenFile(QWidget*, const QString& current, const QString& filter) override {
    openNamesOffered.push_back(current);
    openFiltersOffered.push_back(filter);
    return Next(opens);
  }
  std::optional<QString> ChooseSaveFile(QWidget*, const QString& current) override {
    saveNamesOffered.push_back(current);
    return Next(saves);
  }
  void ShowMessage(QWidget*, const QString& caption, const QString& text, MessageIcon icon) override {
    messages.push_back({caption, text, icon});
  }

  std::deque<QString> opens;
  std::deque<QString> saves;
  std::vector<QString> openNamesOffered;
  std::vector<QString> openFiltersOffered;
  std::vector<QString> saveNamesOffered;
  std::vector<Message> messages;

 private:
  static std::optional<QString> Next(std::deque<QString>& answers) {
    if (answers.empty()) return std::nullopt;
    QString path = answers.front();
    answers.pop_front();
    return path;
  }
};

}  // namespace zorn::test
