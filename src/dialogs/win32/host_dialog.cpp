/*
 * Implements HostDialog's resource check, its modal and modeless openers, its layout helpers and
 * the list-view helpers the list dialogs share. Run and Open call CheckResources before anything
 * else, so error_ names a missing template or icon; only then is DoModal or Create tried, and a
 * failure there gets its own text. WindowProc calls Arrange after every WM_SIZE, so subclasses lay
 * out again on each size change.
 */
#include "dialogs/win32/host_dialog.h"

#include <commctrl.h>

#include <cstdio>

#include "framework/application.h"
#include "framework/gdi.h"
#include "modules/resources/resource_ids.h"

FW_IMPLEMENT_RUNTIME_CLASS(HostDialog, CxDialog)

HINSTANCE DialogResources() {
  fw::Application* app = fw::Application::Current();
  return app != nullptr ? app->ResourceModule() : ::GetModuleHandleA(nullptr);
}

HostDialog::HostDialog(UINT templateId, fw::Window* parent, bool withIcon)
    : CxDialog(templateId, parent), withIcon_(withIcon) {}

bool HostDialog::CheckResources() {
  char text[128];
  HINSTANCE module = DialogResources();
  // The template is checked before the icon, so a library lacking both reports only the template.
  if (::FindResourceA(module, MAKEINTRESOURCEA(TemplateId()), reinterpret_cast<LPCSTR>(RT_DIALOG)) ==
      nullptr) {
    std::snprintf(text, sizeof text, "资源库中没有对话框模板%u！", TemplateId());
    error_ = text;
    return false;
  }
  if (withIcon_ && ::FindResourceA(module, MAKEINTRESOURCEA(IDI_DIALOG_SMALL),
                                   reinterpret_cast<LPCSTR>(RT_GROUP_ICON)) == nullptr) {
    std::snprintf(text, sizeof text, "资源库中没有图标%d！", IDI_DIALOG_SMALL);
    error_ = text;
    return false;
  }
  error_.clear();
  return true;
}

INT_PTR HostDialog::Run() {
  if (!CheckResources()) return -1;
  const INT_PTR result = DoModal();
  // A passed check has just cleared error_, so any -1 from DoModal gets the open-failure text.
  // That includes a dialog already open, a failed creation, or a quit handed on by the modal loop.
  if (result == -1 && error_.empty()) {
    char text[128];
    std::snprintf(text, sizeof text, "对话框%u无法打开！", TemplateId());
    error_ = text;
  }
  return result;
}

bool HostDialog::Open() {
  if (!CheckResources()) return false;
  if (!Create()) {
    char text[128];
    std::snprintf(text, sizeof text, "对话框%u无法打开！", TemplateId());
    error_ = text;
    return false;
  }
  return true;
}

LRESULT HostDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CxDialog::WindowProc(message, wParam, lParam);
  // Arrange runs after the default handling, so OuterInClient already reads the new size.
  if (message == WM_SIZE) Arrange();
  return result;
}

RECT HostDialog::OuterInClient() const {
  RECT r;
  // Both corners go into client coordinates, so left and top come out negative by the frame and
  // caption: a 3-pixel border and 23-pixel caption give left -3 and top -26.
  GetWindowRect(&r);
  ::ScreenToClient(hwnd_, reinterpret_cast<POINT*>(&r.left));
  ::ScreenToClient(hwnd_, reinterpret_cast<POINT*>(&r.right));
  return r;
}

void HostDialog::SetSmallIcon() {
  // Shared icons stay with the resource library; the window never frees them.
  auto icon = static_cast<HICON>(::LoadImageA(
      DialogResources(), MAKEINTRESOURCEA(IDI_DIALOG_SMALL), IMAGE_ICON,
      ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

int HostDialog::FitStaticText(int id) {
  HWND control = GetDlgItem(id);
  if (control == nullptr) return 0;
  // GetWindowTextA cuts longer text to 4095 bytes, so only that part is measured.
  char text[4096];
  ::GetWindowTextA(control, text, sizeof text);
  RECT area;
  ::GetClientRect(control, &area);
  // DT_CALCRECT keeps the control's width and sets needed's bottom to the wrapped text's height,
  // measured in the control's own font (or the GUI font when it has none).
  RECT needed = area;
  HDC dc = ::GetDC(control);
  auto font = reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = ::SelectObject(dc, font != nullptr ? font : ::GetStockObject(DEFAULT_GUI_FONT));
  ::DrawTextA(dc, text, -1, &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL);
  ::SelectObject(dc, old);
  ::ReleaseDC(control, dc);
  // For example, a text area 40 high whose text needs 72 gives grow 32.
  int grow = (needed.bottom - needed.top) - (area.bottom - area.top);
  if (grow <= 0) return 0;
  RECT work;
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  RECT outer;
  GetWindowRect(&outer);
  const int room = (work.bottom - work.top) - (outer.bottom - outer.top);
  // Growth is capped at the work area's free height: work area 1040 high and dialog 1000 high give
  // room 40, so a grow of 100 becomes 40. A dialog already as tall as the work area gets none.
  if (grow > room) grow = room > 0 ? room : 0;
  if (grow == 0) return 0;
  RECT placed;
  ::GetWindowRect(control, &placed);
  ::SetWindowPos(control, nullptr, 0, 0, placed.right - placed.left,
                 placed.bottom - placed.top + grow, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Controls below the text move down with the dialog's bottom.
  for (HWND child = ::GetWindow(hwnd_, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    ::GetWindowRect(child, &r);
    // Screen rectangles are compared with placed, still the text's size before growing; children
    // starting at or below its old bottom move down, those beside or above stay.
    if (child == control || r.top < placed.bottom) continue;
    POINT at{r.left, r.top};
    ::ScreenToClient(hwnd_, &at);
    ::SetWindowPos(child, nullptr, at.x, at.y + grow, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return grow;
}

// The list dialogs call this in their constructors, before their templates are created.
void RegisterListViews() {
  INITCOMMONCONTROLSEX init{sizeof init, ICC_LISTVIEW_CLASSES};
  ::InitCommonControlsEx(&init);
}

void AddListColumn(HWND list, const char* title, int format, int width) {
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
  column.fmt = format;
  column.cx = width;
  column.pszText = const_cast<char*>(title);
  ::SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
}

void AddListRow(HWND list, const char* text) {
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  // The new item's index is the current count, so rows keep the order of the calls.
  item.iItem = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  item.pszText = const_cast<char*>(text);
  ::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

void HostDialog::CenterOnScreen() {
  RECT work;
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  RECT outer;
  GetWindowRect(&outer);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  ::SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
