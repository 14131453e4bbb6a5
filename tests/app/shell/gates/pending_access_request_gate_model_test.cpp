/*
 * Checks which access requests the gate puts in front of an administrator, and what a review then
 * shows and does. Tests push request lists through a fake stream and set the role through a
 * profile override; the gate opens a review later, on the event loop. Within one gate a request is
 * prompted once, and a new invitation code makes it a new request. The last test refuses a request
 * against the real store and follows it to the closed review, the message and the stored status.
 */
#include "app/shell/gates/pending_access_request_gate_model.h"
#include "tests/support/drain_events.h"

#include "core/widgets/kit/page_kit.h"
#include "features/auth/application/auth_providers.h"
#include "gate_fixture.h"

using auth::RestaurantAccessRequest;
using users::AccessRequestReviewModel;
using gates::PendingAccessRequestGateModel;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

using Requests = QList<RestaurantAccessRequest>;

RestaurantAccessRequest request(const QString &userId, const QString &status = QStringLiteral("pending"),
                                const QString &code = QStringLiteral("ZLT-AAAA1111"))
{
    RestaurantAccessRequest made;
    made.userId = userId;
    made.restaurantId = QStringLiteral("r1");
    made.restaurantName = QStringLiteral("Chez Ana");
    made.email = userId + QStringLiteral("@example.fr");
    made.displayName = QStringLiteral("Nouveau ") + userId;
    made.status = status;
    made.inviteCode = code;
    return made;
}

class PendingAccessRequestGateTest : public testsupport::AccessTest {
protected:
    void SetUp() override
    {
        AccessTest::SetUp();
        device = std::make_unique<testsupport::GateDevice>(newDevice(), m_database, testsupport::readySession("boss"));
    }

    // The requests as the test pushes them, and a profile of the given role.
    void fakeRequestsAndRole(const QString &role)
    {
        auto &providers = *device->container;
        // The sinks are captured by shared pointer, so push() reaches each stream opened from this
        // provider. The first empty list gives the provider a value before any push.
        const auto sinks = requestSinks;
        providers.overrideWith(auth::restaurantAccessRequestsStreamProvider, [sinks](state::Ref &) {
            return state::Stream<Requests>([sinks](state::StreamSink<Requests> sink) {
                sinks->push_back(sink);
                sink.add(Requests{});
                return docdb::ListenerRegistration();
            });
        });
        // The session made by readySession already has the role admin, so it is this profile's
        // role that lets prompts through or not.
        auth::AppUserProfile profile;
        profile.uid = QStringLiteral("boss");
        profile.role = role;
        providers.overrideWithValue(auth::currentUserProfileProvider, std::optional<auth::AppUserProfile>(profile));
    }

    std::unique_ptr<PendingAccessRequestGateModel> gate()
    {
        auto made = std::make_unique<PendingAccessRequestGateModel>();
        made->setScope(device->scope.get());
        return made;
    }

    void push(const Requests &requests)
    {
        for (const auto &sink : *requestSinks)
            sink.add(requests);
        testsupport::drainEvents(); // lets a review open, for the checks that none does
    }

    // The review opens on a later turn of the event loop: true once it is this newcomer's.
    static bool reviews(const PendingAccessRequestGateModel &model, const QString &userId)
    {
        return waitUntil([&] { return reviewed(model) == userId; });
    }

    // Who is under review now, or "" when nobody.
    static QString reviewed(const PendingAccessRequestGateModel &model)
    {
        return model.review() ? model.review()->request().userId : QString();
    }

    std::unique_ptr<testsupport::GateDevice> device;
    std::shared_ptr<std::vector<state::StreamSink<Requests>>> requestSinks =
        std::make_shared<std::vector<state::StreamSink<Requests>>>();
};

} // namespace

TEST_F(PendingAccessRequestGateTest, EachPendingRequestIsPromptedOnceInListOrder)
{
    // Padding and case do not matter: this still counts as an administrator.
    fakeRequestsAndRole(QStringLiteral(" Admin "));
    auto model = gate();
    // Equal lists are no change: each push below differs from the one before.
    Requests requests{request("refused", "rejected"), request("ana"), request("bob")};

    push(requests);
    EXPECT_TRUE(reviews(*model, "ana"));
    EXPECT_TRUE(model->showing());

    // An approved request only makes the list differ, so the gate looks again while ana is open
    // and must not move on to bob.
    requests << request("later", "approved");
    push(requests);
    EXPECT_EQ(reviewed(*model), "ana") << "one prompt at a time";

    model->reviewClosed(); // tapped outside
    EXPECT_FALSE(model->showing());
    EXPECT_EQ(reviewed(*model), "");
    requests.removeLast();
    push(requests);
    EXPECT_TRUE(reviews(*model, "bob"));
    model->reviewClosed();

    requests << request("later", "approved");
    push(requests);
    EXPECT_FALSE(model->showing()) << "a request is prompted once per gate";
    // Same person, but code BBBB2222 in place of AAAA1111, so the earlier prompt does not cover
    // it.
    push(Requests{request("ana", "pending", "ZLT-BBBB2222")});
    EXPECT_TRUE(reviews(*model, "ana")) << "a new invitation code is a new request";
    model->reviewClosed();

    // What was prompted is remembered by the gate object, so the same list starts again at ana.
    auto rebuilt = gate();
    push(requests);
    EXPECT_TRUE(reviews(*rebuilt, "ana")) << "a new gate starts with no prompted requests";
}

TEST_F(PendingAccessRequestGateTest, OnlyAdministratorsArePrompted)
{
    // "owner" and the empty role get no prompt either. push() drains the events, so a review would
    // have had its chance to open before the checks.
    for (const char *role : {"manager", "staff", "owner", ""}) {
        SCOPED_TRACE(role);
        fakeRequestsAndRole(QString::fromUtf8(role));
        auto model = gate();
        push(Requests{request("ana")});
        EXPECT_FALSE(model->showing());
        EXPECT_EQ(reviewed(*model), "");
    }
}

TEST(AccessRequestReview, HeadingLinesAndRoles)
{
    state::ProviderContainer container;
    container.overrideWithValue(core::timerFactoryProvider,
                                std::shared_ptr<core::TimerFactory>(std::make_shared<core::FakeClock>()));
    struct Case {
        QString displayName, email, restaurantName;
        QString heading, emailLine, restaurantLine;
    };
    // Row 1 trims the name. Row 2 has a blank name, so the heading is the trimmed email while the
    // email line keeps its leading space, and the blank restaurant name gives way to the id r1.
    // Row 3 has neither name nor email and falls back to the user id u9.
    const Case cases[] = {
        {" Ana ", "ana@example.fr", "Chez Ana", "Ana", "ana@example.fr", "Restaurant: Chez Ana"},
        {"  ", " ana@example.fr", "  ", "ana@example.fr", " ana@example.fr", "Restaurant: r1"},
        {"", "", "", "u9", "Sans email", "Restaurant: r1"},
    };
    for (const auto &c : cases) {
        RestaurantAccessRequest request;
        request.userId = QStringLiteral("u9");
        request.restaurantId = QStringLiteral("r1");
        request.displayName = c.displayName;
        request.email = c.email;
        request.restaurantName = c.restaurantName;
        request.phone = QStringLiteral(" 0600 ");
        request.inviteCode = QStringLiteral("ZLT-AAAA1111");
        AccessRequestReviewModel review(container, request);
        EXPECT_EQ(review.heading(), c.heading);
        EXPECT_EQ(review.emailLine(), c.emailLine);
        EXPECT_EQ(review.restaurantLine(), c.restaurantLine);
        EXPECT_EQ(review.codeLine(), "Code: ZLT-AAAA1111");
        EXPECT_EQ(review.property("displayName").toString(), c.displayName.trimmed());
        EXPECT_EQ(review.property("phone").toString(), "0600");
        EXPECT_EQ(review.role(), "manager");
    }

    QStringList labels;
    for (const auto &option : AccessRequestReviewModel::roleOptions())
        labels << option.toMap().value("label").toString() + "=" + option.toMap().value("value").toString();
    EXPECT_EQ(labels, QStringList({"Manager=manager", "Admin=admin", "Staff=staff"}));
    // Case and padding are ignored, and a role that is not offered, such as "owner", gets the
    // Staff text.
    EXPECT_TRUE(AccessRequestReviewModel::describeRole(" ADMIN ").startsWith("Admin: gere les utilisateurs"));
    EXPECT_TRUE(AccessRequestReviewModel::describeRole("manager").startsWith("Manager: supervise le service"));
    EXPECT_TRUE(AccessRequestReviewModel::describeRole("owner").startsWith("Staff: acces operationnel"));
}

TEST_F(PendingAccessRequestGateTest, RefusingClosesTheReviewAndShowsTheResult)
{
    // Refusing writes to the store, so this test sets up an account, a session with the same uid
    // and a staff document with the admin role.
    const auto admin = signUp(*device->device, QStringLiteral("boss@example.fr"));
    device->session.change(testsupport::readySession(admin.uid));
    put(QStringLiteral("restaurants/r1/staff/") + admin.uid, {{QStringLiteral("role"), QStringLiteral("admin")}});
    fakeRequestsAndRole(QStringLiteral("admin"));
    // The pushed list is fake and does not create the document that the refusal updates, so it is
    // stored here.
    put(QStringLiteral("restaurants/r1/access_requests/ana"), {{QStringLiteral("status"), QStringLiteral("pending")}});
    auto model = gate();
    push(Requests{request("ana")});
    ASSERT_TRUE(reviews(*model, "ana"));

    // reject() ends later, and the gate must then close the review by itself, without a call to
    // reviewClosed().
    model->review()->reject();
    ASSERT_TRUE(waitUntil([&] { return !model->showing(); }));
    EXPECT_EQ(reviewed(*model), "");
    const auto messenger = device->container->read(kit::snackBarMessengerProvider);
    EXPECT_EQ(messenger->currentMessage(), "Demande refusee.");
    EXPECT_EQ(read(QStringLiteral("restaurants/r1/access_requests/ana")).value("status").toString(), "rejected");
}
