// The History window's Sync against a PostgreSQL cluster of the test's own: the wait dialog's
// Cancel stops it, a sync brings the office's visits into the list, and one Sync asks for the
// password once; what Sync says of a server it cannot reach and of an address with a password.
#include "projects/project_store.h"
#include "sync/server_schema.h"
#include "ui/qt_text.h"
#include "views/history_model.h"
#include "views/history_window.h"
#include "views/refused_edits_dialog.h"
#include "views/team_sync_flow.h"
#include "views/wait_dialog.h"

#include "support/archive_fixture.h"
#include "support/pg_cluster.h"
#include "support/recording_ui.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace qm {
namespace {

struct Quiet : SyncObserver {
    void progress(std::string_view, std::size_t, std::size_t) override {}
    bool cancelled() override { return false; }
};

struct HistorySyncTest : test::ArchiveFolder {
    test::PgCluster cluster{true}; // postgres signs in without a password, others with one
    const LayoutMetrics metrics = LayoutMetrics::measure(window_font(), dialog_font());

    void SetUp() override {
        ArchiveFolder::SetUp();
        ASSERT_TRUE(cluster.ok()) << cluster.error();
        ::setenv("PGPASSFILE", (dir / "no-pgpass").c_str(), 1); // nothing of the machine's
        PgDb db = cluster.connect();
        std::string error;
        ASSERT_TRUE(migrate_server(db, error)) << error;
        auto office = open("office.sqlite");
        for (int variant : {1, 2}) {
            ASSERT_EQ(archive_source(*office, test::variant_stream(variant), received_now()).status,
                      AddVisitResult::Status::Added);
        }
        Quiet quiet;
        ASSERT_TRUE(sync_archive(db, *office, quiet, RefusedPolicy::Keep).ok);
        set_team_server_setting(QString::fromStdString(cluster.uri()));
    }
    void TearDown() override {
        set_team_server_setting({});
        ArchiveFolder::TearDown();
    }
};

TEST_F(HistorySyncTest, CancelStopsASyncAndSyncBringsTheOfficesVisits) {
    auto laptop = open("laptop.sqlite");
    test::RecordingUi ui;
    bool cancel = true;
    std::vector<QString> waited; // the wait dialog's line when it showed
    TeamSyncActions actions;
    actions.ui = &ui;
    actions.ask_password = [](QWidget*, const QString&, const QString&) {
        ADD_FAILURE() << "no password is wanted";
        return std::optional<std::string>();
    };
    actions.waiting = [&](WaitDialog& dialog) {
        waited.push_back(dialog.progressText());
        if (cancel) {
            QTest::mouseClick(dialog.findChild<QPushButton*>("cancel"), Qt::LeftButton);
        }
    };
    TeamSyncFlow flow(metrics, path("laptop.sqlite"), std::move(actions));
    HistoryActions history;
    history.ui = &ui;
    HistoryWindow* shown = nullptr;
    history.sync = [&] { flow.run(shown); };
    HistoryWindow window(*laptop, std::move(history));
    shown = &window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::mouseClick(window.syncButton(), Qt::LeftButton);
    EXPECT_EQ(window.model()->rowCount(), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Sync cancelled: 0 visits sent, 0 received; 0 projects sent, "
                                   "0 received.\nWhat was sent is kept; the next sync completes "
                                   "it.");

    cancel = false;
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier); // the keyboard's way to Sync
    // A mnemonic clicks on a timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.messages.size() == 2; }, 30000));
    EXPECT_EQ(window.model()->rowCount(), 2);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text,
              "Sync complete: 0 visits sent, 2 received; 0 projects sent, 0 received.");
    EXPECT_EQ(ui.messages[1].icon, MessageIcon::Information);
    EXPECT_EQ(waited, std::vector<QString>(2, QStringLiteral("Connecting to the team server…")));
}

// The refused edits' dialog and the sync its choices start ask for the password once.
TEST_F(HistorySyncTest, ResolvingRefusedEditsDoesNotAskThePasswordAgain) {
    PgDb db = cluster.connect();
    ASSERT_TRUE(db.exec("CREATE ROLE anna LOGIN SUPERUSER PASSWORD 'right'")) << db.error();
    auto office = open("office.sqlite");
    auto laptop = open("laptop.sqlite");
    ProjectDetails details;
    details.name = "Kitchen leak";
    const std::int64_t id = ProjectStore(*office).create(details).value();
    Quiet quiet;
    ASSERT_TRUE(sync_archive(db, *office, quiet, RefusedPolicy::Keep).ok);
    ASSERT_TRUE(sync_archive(db, *laptop, quiet, RefusedPolicy::Keep).ok);
    details.client = "Lee and Sons";
    ASSERT_TRUE(ProjectStore(*office).update_details(id, details));
    ASSERT_TRUE(sync_archive(db, *office, quiet, RefusedPolicy::Keep).ok);
    details.client = "Lee";
    ProjectStore here(*laptop);
    ASSERT_TRUE(here.update_details(here.list()->at(0).id, details));
    set_team_server_setting(QString::fromStdString(cluster.uri("anna")));

    test::RecordingUi ui;
    std::vector<QString> refusals; // one an ask
    TeamSyncActions actions;
    actions.ui = &ui;
    actions.ask_password = [&](QWidget*, const QString&, const QString& refusal) {
        refusals.push_back(refusal);
        return std::optional<std::string>(refusals.size() == 1 ? "wrong" : "right");
    };
    actions.choose_refused = [](QWidget*, const std::vector<RefusedEdit>& edits) {
        RefusedChoices chosen;
        chosen.by_key[edits.at(0).key] = RefusedPolicy::Reapply;
        return std::optional(chosen);
    };
    TeamSyncFlow(metrics, path("laptop.sqlite"), std::move(actions)).run(nullptr);
    EXPECT_EQ(refusals, (std::vector<QString>{"", "The team server did not take that password."}));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning); // the refused edit
    EXPECT_EQ(ui.messages[1].text,
              "Sync complete: 0 visits sent, 0 received; 1 project sent, 0 received.");
}

struct SyncMessagesTest : test::ArchiveFolder {
    const LayoutMetrics metrics = LayoutMetrics::measure(window_font(), dialog_font());
    void TearDown() override {
        set_team_server_setting({});
        ArchiveFolder::TearDown();
    }
};

TEST_F(SyncMessagesTest, ServerNotReachedIsSaidPlainlyWithLibpqsWordsUnderDetails) {
    const QTemporaryDir nothing; // no server listens there
    set_team_server_setting(QStringLiteral("postgresql:///quellmark?host=") + nothing.path());
    std::vector<SyncMessage> shown;
    TeamSyncActions actions;
    actions.show_message = [&](QWidget*, const SyncMessage& m) { shown.push_back(m); };
    TeamSyncFlow(metrics, path("laptop.sqlite"), std::move(actions)).run(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "The team server cannot be reached. Check this computer's network connection and "
              "the server's address under File > Team Server…; if both are right, the "
              "server may be down: ask whoever runs it.");
    EXPECT_TRUE(shown[0].details.contains("Is the server running locally"))
        << shown[0].details.toStdString();
    const auto box = sync_message_box(shown[0], nullptr);
    EXPECT_EQ(box->windowTitle(), "Sync");
    EXPECT_EQ(box->text(), shown[0].text);
    EXPECT_EQ(box->detailedText(), shown[0].details);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
}

// Sync's first ask for an address: one with a password is refused under "Team server" and shown
// again without it; none given, nothing is synced and nothing said.
TEST_F(SyncMessagesTest, AddressWithAPasswordIsShownAgainWithoutIt) {
    ::unsetenv("QUELLMARK_SERVER");
    test::RecordingUi ui;
    std::vector<QString> offered; // what the address box showed, one an opening
    TeamSyncActions actions;
    actions.ui = &ui;
    actions.edit_server = [&](QWidget*, const QString& current) {
        offered.push_back(current);
        return std::optional<QString>(
            offered.size() == 1 ? "postgresql://anna:s3cret@db.example.com/quellmark" : "");
    };
    actions.waiting = [](WaitDialog&) { ADD_FAILURE() << "no sync without a server"; };
    TeamSyncFlow(metrics, path("laptop.sqlite"), std::move(actions)).run(nullptr);
    EXPECT_EQ(offered, (std::vector<QString>{"", "postgresql://anna@db.example.com/quellmark"}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Team server");
    EXPECT_EQ(ui.messages[0].text.find("s3cret"), std::string::npos);
    EXPECT_TRUE(team_server_setting().isEmpty());
}

TEST(RefusedEditsDialogTest, EachEditTakesTheChoiceMadeForIt) {
    std::vector<RefusedEdit> edits(3);
    for (std::size_t i = 0; i < edits.size(); ++i) {
        edits[i].key = "project/P" + std::to_string(i) + "/details";
        edits[i].what = "Project \u201cP" + std::to_string(i) + "\u201d: details and jobs";
    }
    edits[0].mine_text = "Name: P0\nClient: Lee\nSite: 4 Elm St";
    edits[0].theirs_text = "Name: P0\nClient: Lee and Sons\nSite: 4 Elm St";
    edits[1].mine_text = "KIT 2 dehumidifier\nHALL 1 air mover";
    edits[1].theirs_text = "KIT 2 dehumidifier\nBATH 3 heater\nHALL 1 air mover";
    RefusedEditsDialog dialog(edits);
    // The lines that differ are marked, in both boxes.
    const auto marked = [](const QPlainTextEdit* box) {
        std::vector<int> blocks;
        for (const QTextEdit::ExtraSelection& mark : box->extraSelections()) {
            blocks.push_back(mark.cursor.blockNumber());
        }
        return blocks;
    };
    EXPECT_EQ(marked(dialog.mineBox(0)), std::vector<int>{1});
    EXPECT_EQ(marked(dialog.theirsBox(0)), std::vector<int>{1});
    EXPECT_EQ(marked(dialog.mineBox(1)), std::vector<int>{});
    EXPECT_EQ(marked(dialog.theirsBox(1)), std::vector<int>{1}); // an added line, not a shift
    EXPECT_EQ(marked(dialog.mineBox(2)), std::vector<int>{});
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_TRUE(dialog.choices().by_key.empty()); // each is left for later until chosen
    QTest::mouseClick(dialog.group(0)->button(0), Qt::LeftButton); // apply mine again
    dialog.group(1)->button(2)->setFocus();
    QTest::keyClick(dialog.group(1)->button(2), Qt::Key_Left); // take the server's
    const RefusedChoices chosen = dialog.choices();
    EXPECT_EQ(chosen.others, RefusedPolicy::Keep);
    EXPECT_EQ(chosen.by_key,
              (std::map<std::string, RefusedPolicy>{{"project/P0/details", RefusedPolicy::Reapply},
                                                    {"project/P1/details", RefusedPolicy::Drop}}));
}

} // namespace
} // namespace qm
