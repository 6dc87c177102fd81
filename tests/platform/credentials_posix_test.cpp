/*
 * Checks account credentials against a real Secret Service through libsecret: what a store leaves
 * in the keyring, and how the calls fail when the service or the keyring can't be used.
 * SecretServiceView looks at the keyring without going through the functions under test. The first
 * test works in the current session and leaves the clean-up to CredentialsTest. The other two run
 * only when the environment names their scenario, since one needs an unreachable bus and the other
 * deletes the default keyring.
 */
#include "platform/credentials.h"

#include "platform/credentials_fixture.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace orvane::platform {
namespace {

using test::CredentialsTest;

// Direct access to the Secret Service, to look at what the launcher left there the way other programs
// (secret-tool, Seahorse) see it.
class SecretServiceView {
public:
    // A failed connection is recorded as a test failure but leaves the object usable with a null
    // service, so tests check service() before calling the other methods.
    SecretServiceView()
    {
        GError* error = nullptr;
        m_service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        if (error) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
    }
    ~SecretServiceView()
    {
        if (m_service)
            g_object_unref(m_service);
    }
    // A copy would release the same service reference a second time.
    SecretServiceView(const SecretServiceView&) = delete;
    SecretServiceView& operator=(const SecretServiceView&) = delete;

    // Borrowed: the view keeps the reference, so callers must not release it.
    SecretService* service() const { return m_service; }

    // The items whose "target" attribute is the profile's target, whatever their schema, with their secrets.
    GList* itemsOf(const std::string& profileId) const
    {
        // Created without free functions, so the table only borrows its key and value. The target
        // string therefore has to live until the search is done.
        GHashTable* match = g_hash_table_new(g_str_hash, g_str_equal);
        const std::string target = credentialTarget(profileId);
        g_hash_table_insert(match, const_cast<char*>("target"), const_cast<char*>(target.c_str()));
        GError* error = nullptr;
        // SECRET_SEARCH_ALL matters for counting: without it the search returns at most one item
        // and a leftover duplicate would go unseen. Loading the secrets here lets callers read
        // them straight from the items.
        GList* items = secret_service_search_sync(
            m_service, nullptr, match, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
            nullptr, &error);
        g_hash_table_unref(match);
        if (error) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        // The caller owns the list and a reference to each item. Null is GLib's empty list, so a
        // search without matches has length 0.
        return items;
    }

    SecretCollection* defaultCollection() const
    {
        GError* error = nullptr;
        SecretCollection* collection = secret_collection_for_alias_sync(m_service, SECRET_COLLECTION_DEFAULT,
                                                                        SECRET_COLLECTION_NONE, nullptr, &error);
        if (error) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        // The caller releases it. Null without an error means that no keyring carries the default
        // alias.
        return collection;
    }

private:
    SecretService* m_service = nullptr;
};

std::string attribute(SecretItem* item, const char* name)
{
    GHashTable* attributes = secret_item_get_attributes(item);
    const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, name));
    // Copied before the table is released, because the value points into it. A missing attribute
    // becomes a visible word, so a failed comparison shows what happened.
    std::string out = value ? value : "(none)";
    g_hash_table_unref(attributes);
    return out;
}

TEST_F(CredentialsTest, IsOneItemOfTheDefaultKeyringFoundByItsTarget)
{
    const std::string id = newId();
    ASSERT_TRUE(StoreAccountCredential(id, "first", "first password").ok());
    // The account name differs from the first store, so an item looked up by account as well as
    // target would be added beside the old one and the count below would be 2.
    ASSERT_TRUE(StoreAccountCredential(id, "second", "second password").ok());

    SecretServiceView view;
    ASSERT_NE(view.service(), nullptr);
    GList* items = view.itemsOf(id);
    ASSERT_EQ(g_list_length(items), 1u);
    auto* item = static_cast<SecretItem*>(items->data);
    EXPECT_EQ(attribute(item, "account"), "second");

    SecretValue* secret = secret_item_get_secret(item);
    ASSERT_NE(secret, nullptr);
    gsize length = 0;
    const gchar* bytes = secret_value_get(secret, &length);
    // Built from the reported length, not up to a terminator, and copied while the secret still
    // owns the bytes.
    EXPECT_EQ(std::string(bytes, length), "second password");
    EXPECT_STREQ(secret_value_get_content_type(secret), "text/plain");
    secret_value_unref(secret);

    SecretCollection* collection = view.defaultCollection();
    ASSERT_NE(collection, nullptr);
    const std::string collectionPath = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection));
    const std::string itemPath = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
    // Tests for a prefix. The added slash keeps a keyring at /c/login from matching an item at
    // /c/login2/7.
    EXPECT_EQ(itemPath.rfind(collectionPath + "/", 0), 0u) << itemPath;
    g_object_unref(collection);
    g_list_free_full(items, g_object_unref);
}

// The tests below need a session prepared for them, named by ORVANE_TEST_SECRET_SERVICE; the build runs each in
// a session of its own.
std::string scenario()
{
    // The variable may be unset, and a std::string must not be built from a null pointer.
    const char* value = std::getenv("ORVANE_TEST_SECRET_SERVICE");
    return value ? value : "";
}

// The error must differ from credentialNotFound so that a caller can tell an unreachable store
// from an account without a saved password. The text has to begin with the fixed words; the reason
// follows them.
void expectUnavailable(const Error& error)
{
    EXPECT_FALSE(error.ok());
    EXPECT_FALSE(error.is(credentialNotFound)) << error.text();
    EXPECT_EQ(error.text().rfind("secret service is not available: ", 0), 0u) << error.text();
}

// Without a session bus (a console login, a container) the calls fail at once with a clear error.
TEST(UnavailableSecretService, WithoutASessionBus)
{
    if (scenario() != "unreachable")
        GTEST_SKIP() << "needs ORVANE_TEST_SECRET_SERVICE=unreachable and DBUS_SESSION_BUS_ADDRESS pointing nowhere";
    expectUnavailable(StoreAccountCredential("orvanetestnobus", "hunter", "secret"));
    expectUnavailable(ReadAccountCredential("orvanetestnobus").error);
    expectUnavailable(DeleteAccountCredential("orvanetestnobus"));
}

// A locked keyring is reported, not unlocked: unlocking opens a prompt, which waits for an answer that may never
// come. Nor is a missing keyring created, which would prompt for its password.
TEST(UnavailableSecretService, LockedOrMissingKeyringIsRefusedWithoutAPrompt)
{
    if (scenario() != "disposable")
        GTEST_SKIP() << "needs ORVANE_TEST_SECRET_SERVICE=disposable inside with_keyring: it locks and deletes the "
                        "default keyring";
    const std::string id = "orvanetestlocked";
    // Stored while the keyring is open, so the refusals below come from the lock and not from a
    // missing item.
    ASSERT_TRUE(StoreAccountCredential(id, "hunter", "secret").ok());

    SecretServiceView view;
    ASSERT_NE(view.service(), nullptr);
    SecretCollection* collection = view.defaultCollection();
    ASSERT_NE(collection, nullptr);
    GList* toLock = g_list_append(nullptr, collection);
    GError* error = nullptr;
    const gint locked = secret_service_lock_sync(view.service(), toLock, nullptr, nullptr, &error);
    // Frees only the list's link; the collection is still needed for the deletion.
    g_list_free(toLock);
    ASSERT_EQ(error, nullptr) << (error ? error->message : "");
    ASSERT_EQ(locked, 1);

    // The three calls run left to right before the first check: reading an existing item,
    // replacing it, and adding one under a new identifier.
    for (const Error& refused : {ReadAccountCredential(id).error, StoreAccountCredential(id, "hunter", "changed"),
                                 StoreAccountCredential("orvanetestother", "hunter", "secret")}) {
        expectUnavailable(refused);
        EXPECT_NE(refused.text().find("locked"), std::string::npos) << refused.text();
    }

    // Removes the stored credential along with the keyring, so the test has nothing left to clean
    // up.
    ASSERT_TRUE(secret_collection_delete_sync(collection, nullptr, &error)) << (error ? error->message : "");
    g_object_unref(collection);
    const Error stored = StoreAccountCredential(id, "hunter", "secret");
    expectUnavailable(stored);
    EXPECT_EQ(stored.text(), "secret service is not available: there is no default keyring");
    // Without a keyring a store is refused, but a read simply finds nothing and says so.
    EXPECT_TRUE(ReadAccountCredential(id).error.is(credentialNotFound));
}

} // namespace
} // namespace orvane::platform
