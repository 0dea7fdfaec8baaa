// The Windows transport's reading of a posted call and the instance guard's hand-over message:
// what a page or another process sends can only narrow the caller, never name another one, and
// malformed input is dropped rather than misread.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/bridge/transport_message.hpp"
#include "win32/shell/instance_guard.hpp"
#include "win32/web/navigation.hpp"

namespace morvellan::platform {
namespace {

// Feeds hand-written input to the parsers at the edge of the Windows platform layer and checks
// what comes out. A transport message goes through parse_transport_message, which yields the
// origin, the call text and the reply prefix, or nothing. The hand-over tests encode arguments and
// a directory, decode them again, then pass in damaged buffers. The rest covers navigation facts,
// the causes of failed loads, and the short memory that ties a download to the navigation before
// it.
constexpr const char* kCall = R"({"komut":"bildir","argumanlar":{}})";

struct OriginCase {
  const char* name;
  // Four parts separated by spaces: call number in digits, document tag in hex, the origin the
  // page claims, then the call itself.
  std::string message;
  std::string source;           // the runtime's Source of the posting document
  const char* expected_origin;  // nullptr: dropped
};

// A mismatched claim and a malformed message end differently: the first still yields a call, with
// origin "null", while the second yields no call at all.
class TransportOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(TransportOrigin, ComesFromTheRuntimesSource) {
  const auto& c = GetParam();
  auto call = parse_transport_message(c.message, c.source);
  // A dropped message has no origin or call to compare, so the case ends here.
  if (!c.expected_origin) {
    EXPECT_FALSE(call);
    return;
  }
  // Must be an ASSERT: the lines below dereference the optional.
  ASSERT_TRUE(call);
  EXPECT_EQ(call->origin, c.expected_origin);
  // The call text arrives unchanged, also when the origin came out as "null".
  EXPECT_EQ(call->call, kCall);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransportOrigin,
    testing::Values(
        OriginCase{"panel", std::string("7 0a1b https://panel.example ") + kCall, "https://panel.example/musteriler?x=1",
                   "https://panel.example"},
        OriginCase{"port_kept", std::string("7 0a1b https://panel.example:8443 ") + kCall,
                   "https://panel.example:8443/a", "https://panel.example:8443"},
        // A frame of another origin claiming the panel's is taken at the runtime's word, which
        // says it isn't the panel: the claim doesn't match, so the caller is nobody.
        OriginCase{"forged_claim", std::string("7 0a1b https://panel.example ") + kCall, "https://evil.example/",
                   "null"},
        // A sandboxed frame says "null" of itself although its address is the panel's.
        OriginCase{"sandboxed", std::string("7 0a1b null ") + kCall, "https://panel.example/frame", "null"},
        OriginCase{"local_page", std::string("1 ff morvellan://morvellan.localhost ") + kCall,
                   "morvellan://morvellan.localhost/index.html", "morvellan://morvellan.localhost"},
        OriginCase{"data_frame", std::string("1 ff null ") + kCall, "data:text/html,hi", "null"},
        OriginCase{"unparsable_source", std::string("1 ff https://panel.example ") + kCall, "", "null"},
        OriginCase{"no_tag", std::string("7 https://panel.example ") + kCall, "https://panel.example/", nullptr},
        OriginCase{"number_not_digits", std::string("7x 0a1b https://panel.example ") + kCall,
                   "https://panel.example/", nullptr},
        OriginCase{"tag_not_hex", std::string("7 zz https://panel.example ") + kCall, "https://panel.example/",
                   nullptr},
        OriginCase{"empty", "", "https://panel.example/", nullptr}),
    [](const testing::TestParamInfo<OriginCase>& info) { return info.param.name; });

// The prefix swaps the order of the message: "12 c0ffee" comes in, "c0ffee 12" goes out.
TEST(TransportMessage, ReplyGoesUnderTheDocumentsTagAndCallNumber) {
  auto call = parse_transport_message(std::string("12 c0ffee https://panel.example ") + kCall, "https://panel.example/");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->reply_prefix, "c0ffee 12");
}

TEST(HandOver, RoundTripsArgumentsAndDirectory) {
  // The empty argument in the middle must survive as an argument of its own, and the spaces and
  // Turkish letters must come through intact.
  const std::vector<std::wstring> args{L"C:\\Program Files\\Morvellan\\morvellan.exe", L"", L"dosya adı ğüş.txt"};
  const std::wstring data = InstanceGuard::encode(args, L"C:\\Users\\ayşe");
  std::vector<std::string> got;
  std::string dir;
  // decode takes the size in bytes, not characters, hence the factor; it hands the wide text back
  // as UTF-8.
  ASSERT_TRUE(InstanceGuard::decode(data.data(), data.size() * sizeof(wchar_t), got, dir));
  EXPECT_EQ(dir, "C:\\Users\\ayşe");
  // The outer parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(got, (std::vector<std::string>{"C:\\Program Files\\Morvellan\\morvellan.exe", "",
                                           "dosya adı ğüş.txt"}));
}

TEST(HandOver, MalformedMessagesAreRefused) {
  std::vector<std::string> args;
  std::string dir;
  // size() leaves out the closing null, so the buffer passed on has no terminator within its
  // stated length.
  const std::wstring unterminated = L"C:\\x";
  EXPECT_FALSE(InstanceGuard::decode(unterminated.data(), unterminated.size() * sizeof(wchar_t), args, dir));
  // A well-formed message, so that in the checks using it only the stated size can be the reason
  // for refusal.
  const std::wstring ok = InstanceGuard::encode({L"a"}, L"d");
  EXPECT_FALSE(InstanceGuard::decode(ok.data(), ok.size() * sizeof(wchar_t) - 1, args, dir));  // odd size
  EXPECT_FALSE(InstanceGuard::decode(nullptr, 8, args, dir));
  EXPECT_FALSE(InstanceGuard::decode(ok.data(), 0, args, dir));
  // 300 × 1024 characters of two bytes each make 614,400 bytes.
  const std::wstring huge(300 * 1024, L'a');
  EXPECT_FALSE(InstanceGuard::decode(huge.data(), huge.size() * sizeof(wchar_t), args, dir));
}

TEST(Navigation, FactsSayWhichFrameAndRefuseUnparsableAddresses) {
  auto page = navigation_facts("https://panel.example/a", true, true, false, NavigationType::link_clicked);
  ASSERT_TRUE(page);
  // Compared with a filled optional because a plain truth check would also pass for one that holds
  // false.
  EXPECT_EQ(page->main_frame, std::optional<bool>(true));
  EXPECT_TRUE(page->user_gesture);
  auto frame = navigation_facts("https://other.example/", false, false, false, NavigationType::other);
  ASSERT_TRUE(frame);
  // A subframe is reported as a definite false, not as an empty value.
  EXPECT_EQ(frame->main_frame, std::optional<bool>(false));
  EXPECT_FALSE(navigation_facts("not a url", true, false, false, NavigationType::other));
}

TEST(Navigation, CancelledLoadsShowNothingAndCertificatesAreTls) {
  // No cause at all is distinct from LoadFailureCause::other, which the unknown status below maps
  // to.
  EXPECT_EQ(load_failure_cause(COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED), std::nullopt);
  EXPECT_EQ(load_failure_cause(COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED), LoadFailureCause::tls);
  EXPECT_EQ(load_failure_cause(COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED), LoadFailureCause::network);
  EXPECT_EQ(load_failure_cause(COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN), LoadFailureCause::other);
}

TEST(RecentNavigations, ADownloadUsesUpTheNewestNavigationToItsAddress) {
  RecentNavigations recent;
  // The two entries share an address but differ in both flags, so the checks can tell which one
  // take() returned.
  recent.note({"https://panel.example/f.pdf", false, true});
  recent.note({"https://panel.example/f.pdf", true, false});
  // take() removes what it returns: the newest entry comes first, the older one next, and the
  // third call finds nothing left.
  auto newest = recent.take("https://panel.example/f.pdf");
  ASSERT_TRUE(newest);
  EXPECT_TRUE(newest->user_gesture);
  EXPECT_FALSE(newest->main_frame);
  auto older = recent.take("https://panel.example/f.pdf");
  ASSERT_TRUE(older);
  EXPECT_FALSE(older->user_gesture);
  EXPECT_FALSE(recent.take("https://panel.example/f.pdf"));
}

}  // namespace
}  // namespace morvellan::platform
