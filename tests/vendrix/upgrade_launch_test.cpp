// Starting the upgrade program: the offer kept between the two calls, the checks before
// anything starts, and a command line that the program reads back unchanged.
#include "modules/vendrix/upgrade_launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/vendrix/text_format.h"
#include "modules/vendrix/vendrix_texts.h"

namespace {

using vendrix::UpgradeOffer;
using vendrix::UpgradeRequest;

// An offer must come back from EncodeOffer then DecodeOffer with all three fields equal, even when
// every field is empty; texts of zero, one, two or four lines are then refused.
TEST(UpgradeOffer, KeptTextReadsBackAndOtherTextsAreRefused) {
  const UpgradeOffer offers[] = {
      {"6.0.20260301.1", "6.0.20260401.2", "https://updates.example.net/p.zip"},
      {"", "", ""},
  };
  for (const UpgradeOffer& offer : offers) {
    UpgradeOffer back;
    ASSERT_TRUE(vendrix::DecodeOffer(vendrix::EncodeOffer(offer), &back));
    EXPECT_EQ(back.clientVersion, offer.clientVersion);
    EXPECT_EQ(back.latestVersion, offer.latestVersion);
    EXPECT_EQ(back.packageAddress, offer.packageAddress);
  }
  for (const char* text : {"", "6.0", "6.0\n6.1", "6.0\n6.1\nhttp://h/p\nmore"}) {
    // Preset to non-empty values so the check below shows that a refused text leaves the output
    // offer as it was.
    UpgradeOffer offer{"a", "b", "c"};
    EXPECT_FALSE(vendrix::DecodeOffer(text, &offer)) << text;
    EXPECT_EQ(offer.packageAddress, "c");
  }
}

// A request that CheckRequest accepts; each case below changes one field of it. Its digest has 64
// hex digits with one block in upper case, which the argument test expects to see lowered.
UpgradeRequest ValidRequest() {
  UpgradeRequest request;
  request.appKey = "vantrel";
  request.title1 = "Quorvel 网上交易";
  request.programDir = "C:\\Program Files\\Quorvel";
  request.programPath = "C:\\Program Files\\Quorvel\\Carvost.exe";
  request.extensions = ".klg;.fdb";
  request.digest = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789abcdef";
  request.hasOffer = true;
  request.offer = {"6.0.20260301.1", "6.0.20260401.1", "https://updates.example.net/p.zip"};
  request.hostProcessId = 4242;
  return request;
}

// Each case gives the exact text CheckRequest returns, an empty text meaning the request can
// start. An offer without a package address counts as no offer, and the digest must be exactly 64
// hex digits (upper case allowed), with the refused digest quoted in the text.
TEST(UpgradeRequest, RequestsThatCannotStartSayWhy) {
  using vendrix::FormatText;
  const struct Case {
    const char* what;
    void (*change)(UpgradeRequest&);
    std::string reason;
  } cases[] = {
      {"valid", [](UpgradeRequest&) {}, ""},
      {"no offer", [](UpgradeRequest& r) { r.hasOffer = false; }, vendrix_text::kNoOffer},
      {"offer without address", [](UpgradeRequest& r) { r.offer.packageAddress.clear(); }, vendrix_text::kNoOffer},
      {"no application key", [](UpgradeRequest& r) { r.appKey.clear(); }, FormatText(vendrix_text::kMissingArgument, "--app")},
      {"no program directory", [](UpgradeRequest& r) { r.programDir.clear(); }, FormatText(vendrix_text::kMissingArgument, "--dir")},
      {"no program path", [](UpgradeRequest& r) { r.programPath.clear(); }, FormatText(vendrix_text::kMissingArgument, "--program")},
      {"no digest", [](UpgradeRequest& r) { r.digest.clear(); }, FormatText(vendrix_text::kBadDigest, "")},
      {"digest of 63 digits", [](UpgradeRequest& r) { r.digest.pop_back(); },
       FormatText(vendrix_text::kBadDigest, ValidRequest().digest.substr(0, 63).c_str())},
      {"digest of 65 digits", [](UpgradeRequest& r) { r.digest += "0"; },
       FormatText(vendrix_text::kBadDigest, (ValidRequest().digest + "0").c_str())},
      {"digest with a letter past f", [](UpgradeRequest& r) { r.digest[10] = 'g'; },
       FormatText(vendrix_text::kBadDigest, "0123456789gbcdef0123456789ABCDEF0123456789abcdef0123456789abcdef")},
      {"digest as a path", [](UpgradeRequest& r) { r.digest = "/pub/client.zip"; },
       FormatText(vendrix_text::kBadDigest, "/pub/client.zip")},
      {"command line too long", [](UpgradeRequest& r) { r.proxyUser.assign(vendrix::kMaxCommandLine, 'u'); },
       vendrix_text::kCommandLineTooLong},
  };
  // A fresh valid request for each case, so one case's change never carries into the next.
  for (const Case& c : cases) {
    UpgradeRequest request = ValidRequest();
    c.change(request);
    EXPECT_EQ(vendrix::CheckRequest(request), c.reason) << c.what;
  }
}

TEST(UpgradeRequest, ArgumentsCarryTheOfferAndALowerCaseDigestButNoPassword) {
  UpgradeRequest request = ValidRequest();
  request.proxyKind = 2;
  request.proxyAddress = "10.0.0.1:8080";
  request.proxyUser = "proxyuser";
  request.proxyPassword = "secret-password";
  // The arguments in order: the digest's ABCDEF block arrives as abcdef, an empty second title is
  // still passed as --title2=, the proxy password gets no argument, and hostProcessId becomes
  // --wait-pid.
  const std::vector<std::string> expected = {
      "--app=vantrel",
      "--from=6.0.20260301.1",
      "--to=6.0.20260401.1",
      "--package=https://updates.example.net/p.zip",
      "--sha256=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
      "--dir=C:\\Program Files\\Quorvel",
      "--program=C:\\Program Files\\Quorvel\\Carvost.exe",
      "--keep=.klg;.fdb",
      "--title1=Quorvel 网上交易",
      "--title2=",
      "--proxy-kind=2",
      "--proxy-address=10.0.0.1:8080",
      "--proxy-user=proxyuser",
      "--wait-pid=4242",
  };
  const std::vector<std::string> arguments = vendrix::UpgradeArguments(request);
  EXPECT_EQ(arguments, expected);
  // The upgrade program is VendrixUpgrade.exe in the program directory; that path holds a space,
  // so the line must begin with it in quotes.
  const std::string line =
      vendrix::CommandLine(vendrix::UpgradeProgramPath(request.programDir), arguments);
  EXPECT_EQ(line.find("secret-password"), std::string::npos);
  // rfind from position 0 can match only at 0, so this is a prefix test.
  EXPECT_EQ(line.rfind("\"C:\\Program Files\\Quorvel\\VendrixUpgrade.exe\" --app=vantrel ", 0), 0u)
      << line;
}

// Quotes are added when the argument is empty or holds a space, tab or quote. Inside quotes, a run
// of n backslashes is doubled only before a quote or the closing quote, and a quote gets one more
// backslash, so a backslash then a quote becomes three backslashes then a quote; elsewhere
// backslashes stay as they are.
TEST(CommandLine, ArgumentsAreQuotedAsWindowsProgramsReadThem) {
  const struct Case {
    std::string argument;
    std::string quoted;
  } cases[] = {
      {"--app=vantrel", "--app=vantrel"},
      {"", "\"\""},
      {"--title1=a b", "\"--title1=a b\""},
      {"tab\there", "\"tab\there\""},
      {"C:\\dir\\", "C:\\dir\\"},  // no quotes, so the backslashes stay as they are
      {"C:\\a b\\", "\"C:\\a b\\\\\""},
      {"C:\\a b\\\\", "\"C:\\a b\\\\\\\\\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"a\\\\b c", "\"a\\\\b c\""},  // backslashes before a letter are literal
      // GBK: 0x81 0x5C is one character; its second byte is no backslash to double.
      {"t \x81\x5c", "\"t \x81\x5c\""},
      {"t \x81\x5c\\", "\"t \x81\x5c\\\\\""},
      {"t \x81\x5c\"", "\"t \x81\x5c\\\"\""},
      {"t \x81", "\"t \x81\""},  // a lone lead byte at the end stays a byte
      {"t \\\x81\x5c", "\"t \\\x81\x5c\""},
  };
  // Where a GBK lead byte is followed by 0x5C, the pair is one character, so the run of
  // backslashes to double starts only after it.
  for (const Case& c : cases) {
    EXPECT_EQ(vendrix::QuoteArgument(c.argument), c.quoted) << c.argument;
  }
  // CommandLine quotes the program path like any argument and joins everything with single spaces.
  EXPECT_EQ(vendrix::CommandLine("C:\\a b\\x.exe", {"1", "two words"}),
            "\"C:\\a b\\x.exe\" 1 \"two words\"");
}

}  // namespace
