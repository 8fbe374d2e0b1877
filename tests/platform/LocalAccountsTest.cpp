// Local account ids: every letter of the typed name is kept (accents folded away), two names that
// fold alike are two accounts, the same name again is the same account, and the name shows as typed.
#include "platform/auth/LocalAccounts.h"

#include <gtest/gtest.h>

#include "engine/TestDirectory.h"

using platform::LocalAccounts;

TEST(LocalAccounts, IdsKeepEveryLetterAndNamesThatFoldAlikeGetASuffix) {
    const struct {
        const char* name;
        const char* id;
    } cases[] = {
        {"élodie", "elodie"},      {"Élodie", "elodie"},     {"Alex Martin", "alex-martin"},
        {"Zoë-Ørjan", "zoe-orjan"}, {"Łucja Ńika", "lucja-nika"}, {"Straße", "strasse"},
        {"Яна", "x42fx43dx430"},   {"  ✨ Mia ✨ ", "mia"},     {"1st", "1st"},
        {"!!!", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalAccounts::IdFromName(c.name), c.id) << c.name;
    EXPECT_LE(LocalAccounts::IdFromName(std::string(30, 'a') + "ééééééééééééé").size(), 40u);

    testing_support::TestDirectory dir;
    LocalAccounts accounts(dir.Path());
    const auto upper = accounts.FindOrCreate(LocalAccounts::IdFromName("Élodie"), "Élodie");
    const auto lower = accounts.FindOrCreate(LocalAccounts::IdFromName("élodie"), "élodie");
    const auto again = accounts.FindOrCreate(LocalAccounts::IdFromName("élodie"), "élodie");
    ASSERT_TRUE(upper && lower && again);
    EXPECT_EQ(upper->id, "elodie");
    EXPECT_EQ(lower->id, "elodie-2") << "two players whose names fold alike do not share an account";
    EXPECT_EQ(again->id, "elodie-2") << "the same name again is the same account";
    EXPECT_EQ(upper->displayName, "Élodie") << "shown as typed";
    EXPECT_EQ(lower->displayName, "élodie");
    EXPECT_EQ(accounts.List().size(), 2u);

    // An account made without a name (--account alex) is found by any name that folds to it.
    ASSERT_TRUE(accounts.FindOrCreate("alex"));
    EXPECT_EQ(accounts.FindOrCreate("alex", "Alex")->id, "alex");
}
