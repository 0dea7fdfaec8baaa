// What the desktop gets for addresses that go to other programs: mail addresses without the
// fields that could make a mail program attach local files.
#include "navigation/open_externally.hpp"

#include <gtest/gtest.h>

#include <string>

#include "navigation/panel_address.hpp"

using namespace morvellan;

namespace {

struct AddressCase {
  const char* test_name;
  std::string text;      // as a page or the menu hands it over
  std::string expected;  // what the desktop gets
};
std::ostream& operator<<(std::ostream& os, const AddressCase& d) { return os << d.test_name; }

class DesktopAddress : public ::testing::TestWithParam<AddressCase> {};

// Through the parser, as open_externally hands it on.
TEST_P(DesktopAddress, KeepsOnlyTheMailFieldsOfMailAddresses) {
  const auto& d = GetParam();
  auto url = external_url(d.text);
  ASSERT_TRUE(url) << d.text;
  EXPECT_EQ(desktop_address(*url), d.expected);
}

const std::string kTo = "mailto:ayse.yilmaz@example.com.tr";

INSTANTIATE_TEST_SUITE_P(
    Addresses, DesktopAddress,
    ::testing::Values(
        AddressCase{"AddressOnly", kTo, kTo},
        AddressCase{"FiveFieldsKept",
                    kTo + "?to=b@example.com&cc=c@example.com&bcc=d@example.com&subject=S&body=B",
                    kTo + "?to=b@example.com&cc=c@example.com&bcc=d@example.com&subject=S&body=B"},
        AddressCase{"AttachDropped", kTo + "?subject=Kasko&attach=/home/k/.ssh/id_rsa&body=Ekte",
                    kTo + "?subject=Kasko&body=Ekte"},
        AddressCase{"AttachmentDropped", kTo + "?attachment=file:///etc/passwd&subject=X",
                    kTo + "?subject=X"},
        AddressCase{"AttachInCapitalsDropped", kTo + "?ATTACH=/etc/passwd&Attachment=/etc/shadow", kTo},
        AddressCase{"UnknownFieldsDropped", kTo + "?in-reply-to=x&x-mailer=y&from=z&subject=S",
                    kTo + "?subject=S"},
        AddressCase{"FieldsInAnyCaseKeptAsWritten", kTo + "?SUBJECT=A&Body=B&To=c@d.e&cC=f@g.h&BCC=i@j.k",
                    kTo + "?SUBJECT=A&Body=B&To=c@d.e&cC=f@g.h&BCC=i@j.k"},
        AddressCase{"EscapesKeptAsWritten",
                    kTo + "?subject=Poli%C3%A7e%20sorusu&body=a%26attach%3D%2Fetc%2Fpasswd",
                    kTo + "?subject=Poli%C3%A7e%20sorusu&body=a%26attach%3D%2Fetc%2Fpasswd"},
        AddressCase{"BlanksEscapedByTheParser", kTo + "?subject=Kasko yenileme",
                    kTo + "?subject=Kasko%20yenileme"},
        AddressCase{"EscapedFieldNameIsNotAMailField", kTo + "?%73ubject=S&%61ttach=/etc/passwd", kTo},
        AddressCase{"FieldWithoutValueKept", kTo + "?subject&attach", kTo + "?subject"},
        AddressCase{"EmptyValueKept", kTo + "?body=&attach=", kTo + "?body="},
        AddressCase{"EmptyFieldsDropped", kTo + "?&&subject=S&&", kTo + "?subject=S"},
        AddressCase{"OnlyDroppedFieldsLeaveNoQuestionMark", kTo + "?attach=/etc/passwd", kTo},
        AddressCase{"EmptyQueryDropped", kTo + "?", kTo},
        AddressCase{"FieldNameThatOnlyStartsLikeOne", kTo + "?subjects=x&bodyx=y&tox=z", kTo},
        AddressCase{"RepeatedFieldsKeptInOrder", kTo + "?body=1&attach=a&body=2", kTo + "?body=1&body=2"},
        AddressCase{"FragmentDropped", kTo + "?subject=S#attach=/etc/passwd", kTo + "?subject=S"},
        AddressCase{"NoAddressPart", "mailto:?to=a@b.c&attach=/etc/passwd", "mailto:?to=a@b.c"},
        AddressCase{"SchemeInCapitals", "MAILTO:" + kTo.substr(7) + "?Attach=x&subject=S",
                    kTo + "?subject=S"},
        AddressCase{"TelUnchanged", "tel:+905324112018?attach=x", "tel:+905324112018?attach=x"},
        AddressCase{"SmsUnchanged", "sms:+905324112018?body=Merhaba&attach=x",
                    "sms:+905324112018?body=Merhaba&attach=x"},
        AddressCase{"WebAddressUnchanged", "https://www.morvellan.com.tr/?attach=x#y",
                    "https://www.morvellan.com.tr/?attach=x#y"}),
    [](const auto& row) { return std::string(row.param.test_name); });

// The function alone, on texts the parser would never produce.
TEST(DesktopAddress, TakesAnySerialisation) {
  EXPECT_EQ(desktop_address(""), "");
  EXPECT_EQ(desktop_address("mailto:"), "mailto:");
  EXPECT_EQ(desktop_address("mailto:a@b.c?=x&attach"), "mailto:a@b.c");
  EXPECT_EQ(desktop_address("mailto:a@b.c?subject=a=b"), "mailto:a@b.c?subject=a=b");
}

}  // namespace
