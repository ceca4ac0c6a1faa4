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

bool IsTextControl(HWND child, bool* wraps) {
  char name[32] = "";
  ::GetClassNameA(child, name, sizeof name);
  const LONG style = ::GetWindowLongA(child, GWL_STYLE);
  if (lstrcmpiA(name, "Static") == 0) {
    const LONG type = style & SS_TYPEMASK;
    *wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    return type != SS_ICON && type != SS_BITMAP;
  }
  if (lstrcmpiA(name, "Button") == 0) {
    *wraps = (style & BS_MULTILINE) != 0;
    return true;
  }
  return false;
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

void DialogFixture::ExpectTextsFit(HWND dialog, const std::string& name) {
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    bool wraps = false;
    if (!::IsWindowVisible(child) || !IsTextControl(child, &wraps)) continue;
    const std::string text = WindowText(child);
    if (text.empty()) continue;
    RECT client;
    ::GetClientRect(child, &client);
    RECT needed = client;
    HDC dc = ::GetDC(child);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(child, WM_GETFONT, 0, 0)));
    ::DrawTextA(dc, text.c_str(), -1, &needed,
                DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
    ::SelectObject(dc, old);
    ::ReleaseDC(child, dc);
    const int id = ::GetDlgCtrlID(child);
    EXPECT_LE(needed.right - needed.left, client.right - client.left)
        << name << ": control " << id << " \"" << text << "\" is cut off at the right";
    EXPECT_LE(needed.bottom - needed.top, client.bottom - client.top)
        << name << ": control " << id << " \"" << text << "\" is cut off at the bottom";
  }
}

int DialogFixture::FocusId() {
  HWND focus = ::GetFocus();
  return focus != nullptr ? ::GetDlgCtrlID(focus) : 0;
}

}  // namespace dialogs_test
