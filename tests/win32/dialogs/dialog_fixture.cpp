#include "tests/win32/dialogs/dialog_fixture.h"

#include "dialogs/win32/message_box_dialog.h"
#include "host/host_commands.h"
#include "modules/resources/resource_ids.h"

namespace dialogs_test {

namespace {

// "_Carvost" as the host answers it.
int BUS_CALL CarvostEntry(const char*, const char* command, ParamList* params, void* out,
                          int outLen, char* err, int errLen) {
  return HostCommandHandler(nullptr, command, params, out, outLen, err, errLen);
}

}  // namespace

DialogFixture::DialogFixture() {
  hub.Attach("_Carvost", &CarvostEntry);
  hub.Module("_FrameWindow").On("_GetWindowColor", Answer::Returns(1));
  UseResources("Chs");
}

DialogFixture::~DialogFixture() {
  if (resources != nullptr) ::FreeLibrary(resources);
}

void DialogFixture::UseResources(const char* language) {
  if (resources != nullptr) ::FreeLibrary(resources);
  language_ = language;
  resources = ::LoadLibraryA((std::string("Dlls\\Resource") + language + ".dll").c_str());
  ASSERT_NE(resources, nullptr) << "run from the program directory";
  app.SetResourceModule(resources);
}

void DialogFixture::AnswerHostBox(bool first, const std::string& shot) {
  With<CMessageBoxDlg>([this, first, shot](CMessageBoxDlg& box) {
    HWND second = box.GetDlgItem(IDC_BOX_SECOND);
    hostBoxes.push_back({WindowText(box), WindowText(box.GetDlgItem(IDC_BOX_TEXT)),
                         WindowText(box.GetDlgItem(IDC_BOX_FIRST)),
                         ::IsWindowVisible(second) ? WindowText(second) : ""});
    if (!shot.empty()) Shot(box, shot);
    ClickButton(box.GetDlgItem(first ? IDC_BOX_FIRST : IDC_BOX_SECOND));
  });
}

void DialogFixture::Shot(HWND hwnd, const std::string& name) {
  WindowShot shot;
  EXPECT_TRUE(CaptureWindow(hwnd, ArtifactsDir() + "\\dialog_" + name + "_" + language_ + ".bmp", shot))
      << name;
  ExpectTextsFit(hwnd, name + " " + language_);
}

int DialogFixture::FocusId() {
  HWND focus = ::GetFocus();
  return focus != nullptr ? ::GetDlgCtrlID(focus) : 0;
}

}  // namespace dialogs_test
