// Fixture of the dialog tests: the request layer's fake hub (a scripted "_Communication"
// and a "_GlobalData" with login information), "_Carvost" answered by the host's own
// command handler (so the host's message box is the real dialog), a script that drives
// the modal dialogs, an answerer for the system's message boxes, and the resource library
// of one language.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/kit/win32/modal_script.h"
#include "tests/kit/win32/text_fit.h"
#include "tests/kit/win32/window_shot.h"
#include "tests/requests/request_fixture.h"

namespace dialogs_test {

// A host message box as the script saw it.
struct SeenBox {
  std::string title;
  std::string text;
  std::string first;   // first button's text
  std::string second;  // second button's text, "" when hidden
};

class DialogFixture : public requests_test::RequestFixture {
 protected:
  DialogFixture();
  ~DialogFixture() override;

  // Loads Dlls\Resource<language>.dll ("Chs" or "Enu") as the resource library.
  void UseResources(const char* language);
  const std::string& Language() const { return language_; }

  // A step: the host message box now open is recorded (and shot as <shot>_<language>
  // when a name is given), then its first (or second) button is clicked.
  void AnswerHostBox(bool first = true, const std::string& shot = "");
  // A step that does something with the open dialog of class T.
  template <typename T, typename F>
  void With(F action) {
    app.Then([action] {
      T* dialog = FindOpen<T>();
      ASSERT_NE(dialog, nullptr) << "no open " << T::kClass.name;
      action(*dialog);
    });
  }

  // Writes the window as artefact <name>_<language>.bmp; checks that every static text
  // and button shows its whole text.
  void Shot(HWND hwnd, const std::string& name);

  // The focused window's control id (0 when none).
  static int FocusId();

  ScriptApp app;
  StandardBoxAnswerer standardBoxes;
  std::vector<SeenBox> hostBoxes;
  HMODULE resources = nullptr;

 private:
  std::string language_;
};

}  // namespace dialogs_test
