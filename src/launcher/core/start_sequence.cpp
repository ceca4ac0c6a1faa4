#include "launcher/core/start_sequence.h"

#include <cstdio>

#include "launcher/core/launcher_texts.h"

namespace launcher {
namespace {

void LoadLocally(LauncherState& state, StartView& view, const LocalPages& local) {
  view.SetStatus(text::kStatusLocal);
  state.localMode = true;
  for (int box = 1; box <= kPageBoxes; ++box) view.SetPage(box, LocalPageAddress(local.folder));
  for (int link = 1; link <= 3; ++link) view.SetLinkAddress(link, local.partnerAddress[link - 1]);
  for (int link = 4; link <= kLinks; ++link) {
    view.SetLinkAddress(link, LocalLinkAddress(local.folder, link));
  }
  view.ShowStartButton();
  view.SetStatus(text::kStatusLocalDone);
}

// False when the document could not be fetched again or parsed.
bool LoadFromServer(LauncherState& state, StartView& view, UpdateSource& source) {
  const std::optional<UpdateDocument> document = source.FetchDocument();
  if (!document) return false;
  view.SetStatus(text::kStatusParsed);
  const std::string latest = document->Get(element::kLatestVersion);
  if (ReadVersion(latest) > kLauncherVersion) {
    state.newVersionFound = true;
    view.SetStatus(text::kStatusNewVersion);
    state.pageAddress = document->Get(element::kUpgradePage);
    view.OpenUpgradeWindow();
    return true;
  }
  view.SetVersionLine(std::string(text::kVersionLineCurrent) + ShortestText(kLauncherVersion) +
                      text::kVersionLineLatest + latest);
  state.pageAddress = document->Get(element::kPromotionPage);
  for (int box = 1; box <= kPageBoxes; ++box) view.SetPage(box, document->Get(PageElement(box)));
  view.SetNews(document->Get(element::kNews));
  for (int link = 1; link <= kLinks; ++link) {
    view.SetLink(link, document->Get(LinkTitleElement(link)),
                 document->Get(LinkAddressElement(link)));
    char status[64];
    std::snprintf(status, sizeof status, text::kStatusLinkLoaded, link);
    view.SetStatus(status);
  }
  view.ShowStartButton();
  view.SetStatus(text::kStatusDone);
  return true;
}

}  // namespace

std::string LocalPageAddress(const std::string& folder) {
  return folder + "\\bendi\\image1\\index.htm";
}

std::string LocalLinkAddress(const std::string& folder, int link) {
  static const char* const kFiles[] = {"4.jpg", "5.jpg", "6.gif", "7.jpg", "8.jpg"};
  if (link < 4 || link > kLinks) return {};
  return folder + "\\bendi\\image" + std::to_string(link) + "\\" + kFiles[link - 4];
}

std::string LocalSecondPageAddress(const std::string& folder) {
  return folder + "\\bendi\\image9\\9.htm";
}

void RunStartSequence(LauncherState& state, StartView& view, UpdateSource& source,
                      const LocalPages& local) {
  state.newVersionFound = false;
  state.localMode = false;
  view.ApplySkin();
  view.SetVersionLine(text::kVersionLineStart + ShortestText(kLauncherVersion));
  view.ShowMainWindow();
  view.SetStatus(text::kStatusChecking);
  if (!source.IsConnected()) {
    view.SetStatus(text::kStatusOffline);
    LoadLocally(state, view, local);
    return;
  }
  view.SetStatus(text::kStatusOnline);
  const std::optional<std::string> document = source.FetchText();
  if (!document || document->find(text::kDocumentMarker) == std::string::npos) {
    LoadLocally(state, view, local);
    return;
  }
  view.SetStatus(text::kStatusFound);
  // A document that names a version but does not parse would leave the user without a
  // start button: the local pages serve instead.
  if (!LoadFromServer(state, view, source)) LoadLocally(state, view, local);
}

}  // namespace launcher
