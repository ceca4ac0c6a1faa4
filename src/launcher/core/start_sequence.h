// What the launcher does when its main window is created: the connection test, the
// update document or the local pages, the news and links, and the upgrade decision.
// Portable: the window and the network come in through the two interfaces below.
#pragma once

#include <optional>
#include <string>

#include "launcher/core/update_document.h"

namespace launcher {

inline constexpr int kPageBoxes = 3;
inline constexpr int kLinks = 8;

// Program-wide launcher state.
struct LauncherState {
  bool newVersionFound = false;
  bool localMode = false;
  std::string pageAddress;  // the second window's page (upgrade or promotion)
};

// Where the local fallback pages and the fixed partner sites are.
struct LocalPages {
  std::string folder;  // the launcher's own folder, without a trailing backslash
  std::string partnerAddress[3];
};

// The local page of browser boxes 1–3, of hyperlinks 4–8 and of the second window.
std::string LocalPageAddress(const std::string& folder);
std::string LocalLinkAddress(const std::string& folder, int link);  // links 4–8
std::string LocalSecondPageAddress(const std::string& folder);

// The main window as the start sequence drives it.
class StartView {
 public:
  virtual ~StartView() = default;
  virtual void ApplySkin() = 0;
  virtual void SetVersionLine(const std::string& text) = 0;
  virtual void ShowMainWindow() = 0;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetPage(int box, const std::string& address) = 0;  // box 1–3
  virtual void SetNews(const std::string& text) = 0;
  virtual void SetLink(int link, const std::string& title, const std::string& address) = 0;
  virtual void SetLinkAddress(int link, const std::string& address) = 0;  // title kept
  virtual void ShowStartButton() = 0;
  virtual void OpenUpgradeWindow() = 0;
};

// The vendor's web server. Every fetch ends within its time limit.
class UpdateSource {
 public:
  virtual ~UpdateSource() = default;
  virtual bool IsConnected() = 0;
  // The update document as text (GBK), or nothing when it cannot be fetched, is too
  // large or is not readable in its encoding.
  virtual std::optional<std::string> FetchText() = 0;
  // The update document fetched again and parsed, or nothing when either fails.
  virtual std::optional<UpdateDocument> FetchDocument() = 0;
};

void RunStartSequence(LauncherState& state, StartView& view, UpdateSource& source,
                      const LocalPages& local);

}  // namespace launcher
