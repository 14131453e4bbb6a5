/*
 * Pins down the text format carried by invitation QR codes and what counts as a code when text is
 * read back. One function builds the prefixed JSON payload; two readers turn input into a code or
 * nullopt, accepting payloads, links and bare codes.
 */
#include "features/auth/domain/invitation/invitation_qr_payload.h"

#include <gtest/gtest.h>

using namespace auth;

TEST(InvitationPayload, BuildsCompactJsonInMemberOrderAndReadsBack)
{
    // Outer blanks are dropped and the code is upper-cased, while the quotes inside the name
    // survive as JSON escapes.
    const QString payload = buildRestaurantInviteQrPayload(" uid-1 ", " zlt-ab12cd34 ", "resto-9 ", " Le \"Quai\" é ");
    EXPECT_EQ(payload, QStringLiteral("ZELTO-RESTAURANTS-INVITE:{\"v\":\"2\",\"inviteCode\":\"ZLT-AB12CD34\","
                                      "\"adminUid\":\"uid-1\",\"restaurantId\":\"resto-9\","
                                      "\"restaurantName\":\"Le \\\"Quai\\\" é\"}"));
    EXPECT_EQ(extractRestaurantInviteCodeFromQrPayload(payload), "ZLT-AB12CD34");
}

TEST(InvitationPayload, ReadsEveryAcceptedJoinInput)
{
    struct Case {
        const char *input;
        std::optional<QString> code;
    };
    // inviteCode is preferred and code stands in when it is null, but a blank inviteCode makes the
    // whole JSON text the result. In links invite beats code, and an empty invite gives nothing
    // even beside a filled code. KKKK1111 fails for want of ZLT-, which abc123 after the payload
    // prefix does not need.
    const Case cases[] = {
        // payload prefix with JSON, in any letter case
        {R"(zelto-restaurants-invite:{"v":"2","inviteCode":"zlt-aaaa1111"})", "ZLT-AAAA1111"},
        {R"(ZELTO-RESTAURANTS-INVITE:{"code":"zlt-bbbb2222"})", "ZLT-BBBB2222"},
        {R"(ZELTO-RESTAURANTS-INVITE:{"inviteCode":null,"code":1234})", "1234"},
        // payload prefix with any other text: taken whole
        {"ZELTO-RESTAURANTS-INVITE: abc123 ", "ABC123"},
        {R"(ZELTO-RESTAURANTS-INVITE:{"v":"2"})", R"({"V":"2"})"},
        {R"(ZELTO-RESTAURANTS-INVITE:{"inviteCode":"  ","code":"ZLT-CCCC3333"})",
         R"({"INVITECODE":"  ","CODE":"ZLT-CCCC3333"})"},
        {"ZELTO-RESTAURANTS-INVITE:", std::nullopt},
        {"ZELTO-RESTAURANTS-INVITE:   ", std::nullopt},
        // links and relative references
        {"https://zelto.example/join?code=zlt-dddd4444&invite=zlt-eeee5555", "ZLT-EEEE5555"},
        {"join?code=zlt-ffff6666", "ZLT-FFFF6666"},
        {"https://zelto.example/join?invite=%20zlt-gggg7777%20", "ZLT-GGGG7777"},
        {"https://zelto.example/join?invite=&code=zlt-hhhh8888", std::nullopt},
        {"https://zelto.example/#/join?invite=zlt-iiii9999", "ZLT-IIII9999"},
        {"https://zelto.example/#join?code=zlt-jjjj0000", "ZLT-JJJJ0000"},
        {"https://zelto.example/join", std::nullopt},
        // bare codes
        {"  zlt-kkkk1111 \n", "ZLT-KKKK1111"},
        {"KKKK1111", std::nullopt},
        {"", std::nullopt},
        {" \r\n ", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(extractRestaurantInviteCodeFromQrPayload(QString::fromUtf8(c.input)), c.code) << c.input;
}

TEST(InvitationPayload, CodesThatCannotNameADocumentGiveNothing)
{
    // A slash would add path segments once the code becomes part of a document path; %2F is
    // decoded first and refused likewise.
    const char *inputs[] = {
        "ZLT-AB/CD",
        "ZELTO-RESTAURANTS-INVITE:../../users",
        R"(ZELTO-RESTAURANTS-INVITE:{"inviteCode":"a/b"})",
        "https://zelto.example/join?invite=zlt-ab%2Fcd",
        "https://zelto.example/join?code=__ZLT__",
        "https://zelto.example/#/join?invite=..",
    };
    for (const char *input : inputs)
        EXPECT_EQ(parseRestaurantInviteQrPayload(QString::fromUtf8(input)), std::nullopt) << input;
}
