#include "platform/credentials.h"
#include "platform/shared_library.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace orvane::platform {

namespace {

// One item per profile in the desktop's Secret Service (gnome-keyring, KWallet, KeePassXC): the target text and
// the account name are its attributes, the password its secret. Nothing ever falls back to a file: without a
// reachable, unlocked keyring the calls fail.

constexpr const char* targetAttribute = "target";
constexpr const char* accountAttribute = "account";

// The store is called from the window's event loop. Every D-Bus call of libsecret may wait 25 seconds on a
// service that does not answer, so a whole operation is given this long before it is cancelled.
constexpr std::chrono::seconds answerLimit{20};

// The Secret Service's client library, loaded by the first call rather than with the program: it and the GIO it
// brings stay out of the way of the window's first frame. Each member has the type of the function of its name.
struct SecretApi {
    decltype(&::secret_service_get_sync) secret_service_get_sync;
    decltype(&::secret_collection_for_alias_sync) secret_collection_for_alias_sync;
    decltype(&::secret_collection_get_locked) secret_collection_get_locked;
    decltype(&::secret_service_search_sync) secret_service_search_sync;
    decltype(&::secret_item_create_sync) secret_item_create_sync;
    decltype(&::secret_item_delete_sync) secret_item_delete_sync;
    decltype(&::secret_item_get_modified) secret_item_get_modified;
    decltype(&::secret_item_get_locked) secret_item_get_locked;
    decltype(&::secret_item_get_secret) secret_item_get_secret;
    decltype(&::secret_item_load_secret_sync) secret_item_load_secret_sync;
    decltype(&::secret_item_get_attributes) secret_item_get_attributes;
    decltype(&::secret_value_new) secret_value_new;
    decltype(&::secret_value_get) secret_value_get;
    decltype(&::secret_value_unref) secret_value_unref;
    decltype(&::secret_error_get_quark) secret_error_get_quark;
    decltype(&::g_cancellable_new) g_cancellable_new;
    decltype(&::g_cancellable_is_cancelled) g_cancellable_is_cancelled;
    decltype(&::g_cancellable_cancel) g_cancellable_cancel;
    decltype(&::g_dbus_error_strip_remote_error) g_dbus_error_strip_remote_error;
    decltype(&::g_dbus_proxy_get_object_path) g_dbus_proxy_get_object_path;
    decltype(&::g_object_unref) g_object_unref;
};

constexpr const char* secretLibrary = "libsecret-1.so.0";

// Loads the library once, whichever thread asks first; every call returns the same table or the same error.
const Result<SecretApi>& loadSecretApi()
{
    static const Result<SecretApi> loaded = [] {
        using R = Result<SecretApi>;
        const Result<void*> library = openSharedLibrary(secretLibrary);
        if (!library.ok())
            return R::failure(Error("secret service is not available: " + library.error.message()));
        SecretApi api{};
        void* l = library.value;
        // Looked up in the library and the libraries it brings (GIO, GObject).
        const bool complete =
            findSharedLibraryFunction(l, "secret_service_get_sync", api.secret_service_get_sync) &&
            findSharedLibraryFunction(l, "secret_collection_for_alias_sync", api.secret_collection_for_alias_sync) &&
            findSharedLibraryFunction(l, "secret_collection_get_locked", api.secret_collection_get_locked) &&
            findSharedLibraryFunction(l, "secret_service_search_sync", api.secret_service_search_sync) &&
            findSharedLibraryFunction(l, "secret_item_create_sync", api.secret_item_create_sync) &&
            findSharedLibraryFunction(l, "secret_item_delete_sync", api.secret_item_delete_sync) &&
            findSharedLibraryFunction(l, "secret_item_get_modified", api.secret_item_get_modified) &&
            findSharedLibraryFunction(l, "secret_item_get_locked", api.secret_item_get_locked) &&
            findSharedLibraryFunction(l, "secret_item_get_secret", api.secret_item_get_secret) &&
            findSharedLibraryFunction(l, "secret_item_load_secret_sync", api.secret_item_load_secret_sync) &&
            findSharedLibraryFunction(l, "secret_item_get_attributes", api.secret_item_get_attributes) &&
            findSharedLibraryFunction(l, "secret_value_new", api.secret_value_new) &&
            findSharedLibraryFunction(l, "secret_value_get", api.secret_value_get) &&
            findSharedLibraryFunction(l, "secret_value_unref", api.secret_value_unref) &&
            findSharedLibraryFunction(l, "secret_error_get_quark", api.secret_error_get_quark) &&
            findSharedLibraryFunction(l, "g_cancellable_new", api.g_cancellable_new) &&
            findSharedLibraryFunction(l, "g_cancellable_is_cancelled", api.g_cancellable_is_cancelled) &&
            findSharedLibraryFunction(l, "g_cancellable_cancel", api.g_cancellable_cancel) &&
            findSharedLibraryFunction(l, "g_dbus_error_strip_remote_error", api.g_dbus_error_strip_remote_error) &&
            findSharedLibraryFunction(l, "g_dbus_proxy_get_object_path", api.g_dbus_proxy_get_object_path) &&
            findSharedLibraryFunction(l, "g_object_unref", api.g_object_unref);
        if (!complete)
            return R::failure(Error(std::string("secret service is not available: ") + secretLibrary + " is too old"));
        return R{api, {}};
    }();
    return loaded;
}

// The table, once loadSecretApi() succeeded.
const SecretApi& api()
{
    return loadSecretApi().value;
}

const SecretSchema* accountSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.orvane.Launcher.Account";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {targetAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {accountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

struct ObjectUnref {
    void operator()(gpointer object) const { api().g_object_unref(object); }
};
template <typename T> using ObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct ValueUnref {
    void operator()(SecretValue* value) const { api().secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct TableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;

struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, api().g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

// The out-parameter of one libsecret call, freed when it goes out of scope.
class CallError {
public:
    CallError() = default;
    CallError(const CallError&) = delete;
    CallError& operator=(const CallError&) = delete;
    ~CallError() { g_clear_error(&m_error); }

    GError** out()
    {
        g_clear_error(&m_error);
        return &m_error;
    }
    explicit operator bool() const { return m_error != nullptr; }
    bool is(GQuark domain, int code) const { return g_error_matches(m_error, domain, code); }

    // The message without the D-Bus error name GLib puts in front of errors from the service.
    std::string text()
    {
        if (!m_error)
            return "unknown failure";
        api().g_dbus_error_strip_remote_error(m_error);
        return m_error->message;
    }

private:
    GError* m_error = nullptr;
};

// Cancels the calls of one operation once answerLimit has passed.
class Deadline {
public:
    Deadline() : m_cancellable(api().g_cancellable_new()), m_watch([this] { watch(); }) {}
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    ~Deadline()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_wake.notify_one();
        m_watch.join();
    }

    GCancellable* cancellable() const { return m_cancellable.get(); }
    bool expired() const { return api().g_cancellable_is_cancelled(m_cancellable.get()); }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        if (!m_wake.wait_for(lock, answerLimit, [this] { return m_finished; }))
            api().g_cancellable_cancel(m_cancellable.get());
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_finished = false;
    ObjectPtr<GCancellable> m_cancellable;
    std::thread m_watch; // last: it uses the members above
};

Error unavailable(const std::string& reason)
{
    return Error("secret service is not available: " + reason);
}

// The error of a failed call; a cancelled call is one that ran out of time.
Error callFailure(const std::string& context, CallError& error, const Deadline& deadline)
{
    if (deadline.expired())
        return unavailable("no answer within " + std::to_string(answerLimit.count()) + " seconds");
    if (error.is(api().secret_error_get_quark(), SECRET_ERROR_IS_LOCKED))
        return unavailable("the keyring is locked");
    return Error(context + ": " + error.text());
}

// Attributes reach the service as NUL-terminated D-Bus strings, which must be UTF-8: a NUL would cut the text short
// (and let two identifiers share a credential), and invalid UTF-8 makes GLib refuse the whole message.
Result<ObjectPtr<SecretService>> openService(const Deadline& deadline)
{
    CallError error;
    ObjectPtr<SecretService> service(
        api().secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, deadline.cancellable(), error.out()));
    if (!service)
        return Result<ObjectPtr<SecretService>>::failure(deadline.expired() ? callFailure("", error, deadline)
                                                                            : unavailable(error.text()));
    return {std::move(service), {}};
}

// The keyring new items go to. A locked keyring is refused rather than unlocked: unlocking opens a password
// prompt, which waits without limit, and waits forever where the prompt cannot be shown.
Result<ObjectPtr<SecretCollection>> defaultCollection(SecretService* service, const Deadline& deadline)
{
    using Out = Result<ObjectPtr<SecretCollection>>;
    CallError error;
    ObjectPtr<SecretCollection> collection(api().secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, deadline.cancellable(), error.out()));
    if (error)
        return Out::failure(callFailure("cannot open the default keyring", error, deadline));
    // Creating one would also open a prompt.
    if (!collection)
        return Out::failure(unavailable("there is no default keyring"));
    if (api().secret_collection_get_locked(collection.get()))
        return Out::failure(unavailable("the default keyring is locked"));
    return {std::move(collection), {}};
}

TablePtr attributes(const std::string& target)
{
    TablePtr table(g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free));
    g_hash_table_insert(table.get(), const_cast<char*>(targetAttribute), g_strdup(target.c_str()));
    return table;
}

// Every item of the profile in any keyring, locked ones included so that they are reported rather than missed.
Result<ItemList> findItems(SecretService* service, const std::string& target, SecretSearchFlags secrets,
                           const Deadline& deadline)
{
    CallError error;
    const TablePtr match = attributes(target);
    ItemList items(api().secret_service_search_sync(service, accountSchema(), match.get(),
                                                    static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | secrets),
                                                    deadline.cancellable(), error.out()));
    if (error)
        return Result<ItemList>::failure(callFailure("cannot search the keyring", error, deadline));
    return {std::move(items), {}};
}

std::string objectPath(SecretItem* item)
{
    return api().g_dbus_proxy_get_object_path(reinterpret_cast<GDBusProxy*>(item));
}

} // namespace

Error StoreAccountCredential(const std::string& profileId, const std::string& accountName, const std::string& password)
{
    if (Error e = checkCredentialTexts(profileId, accountName); e.failed())
        return e;
    if (const auto& loaded = loadSecretApi(); !loaded.ok())
        return loaded.error;
    const std::string target = credentialTarget(profileId);

    const Deadline deadline;
    auto service = openService(deadline);
    if (!service.ok())
        return service.error;
    auto collection = defaultCollection(service.value.get(), deadline);
    if (!collection.ok())
        return collection.error;
    auto previous = findItems(service.value.get(), target, SECRET_SEARCH_NONE, deadline);
    if (!previous.ok())
        return previous.error;

    const TablePtr fields = attributes(target);
    g_hash_table_insert(fields.get(), const_cast<char*>(accountAttribute), g_strdup(accountName.c_str()));
    // With its length, so that a password holding any bytes is kept whole.
    const ValuePtr secret(api().secret_value_new(password.data(), static_cast<gssize>(password.size()), "text/plain"));
    CallError error;
    // Replacing swaps the item of the same account name in one step; the old item stays until the new one exists.
    const ObjectPtr<SecretItem> stored(
        api().secret_item_create_sync(collection.value.get(), accountSchema(), fields.get(), target.c_str(),
                                      secret.get(), SECRET_ITEM_CREATE_REPLACE, deadline.cancellable(), error.out()));
    if (!stored)
        return callFailure("cannot store the credential", error, deadline);

    // A change of account name leaves the item of the old name behind; only one may remain.
    const std::string storedPath = objectPath(stored.get());
    for (GList* node = previous.value.get(); node; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (objectPath(item) == storedPath)
            continue;
        if (!api().secret_item_delete_sync(item, deadline.cancellable(), error.out()))
            return callFailure("cannot remove the replaced credential", error, deadline);
    }
    return {};
}

Result<StoredCredential> ReadAccountCredential(const std::string& profileId)
{
    using Out = Result<StoredCredential>;
    if (Error e = checkCredentialTexts(profileId, {}); e.failed())
        return Out::failure(e);
    if (const auto& loaded = loadSecretApi(); !loaded.ok())
        return Out::failure(loaded.error);
    const std::string target = credentialTarget(profileId);

    const Deadline deadline;
    auto service = openService(deadline);
    if (!service.ok())
        return Out::failure(service.error);
    auto items = findItems(service.value.get(), target, SECRET_SEARCH_LOAD_SECRETS, deadline);
    if (!items.ok())
        return Out::failure(items.error);
    if (!items.value)
        return Out::failure(Error("no credential is stored for " + target, &credentialNotFound));

    // A store leaves one item. Should an interrupted one have left the item of an earlier account name too, the
    // item changed last is the one saved last.
    SecretItem* item = nullptr;
    for (GList* node = items.value.get(); node; node = node->next) {
        auto* candidate = static_cast<SecretItem*>(node->data);
        if (!item || api().secret_item_get_modified(candidate) > api().secret_item_get_modified(item))
            item = candidate;
    }
    if (api().secret_item_get_locked(item))
        return Out::failure(unavailable("the keyring holding the credential is locked"));

    ValuePtr secret(api().secret_item_get_secret(item));
    if (!secret) {
        CallError error;
        if (!api().secret_item_load_secret_sync(item, deadline.cancellable(), error.out()))
            return Out::failure(callFailure("cannot read the credential", error, deadline));
        secret.reset(api().secret_item_get_secret(item));
        if (!secret)
            return Out::failure(Error("cannot read the credential: the secret service returned no secret"));
    }

    StoredCredential out;
    gsize length = 0;
    const gchar* bytes = api().secret_value_get(secret.get(), &length);
    if (bytes && length > 0)
        out.Password.assign(bytes, length);
    const TablePtr fields(api().secret_item_get_attributes(item));
    if (const auto* name = static_cast<const char*>(g_hash_table_lookup(fields.get(), accountAttribute)))
        out.AccountName = name;
    return {std::move(out), {}};
}

Error DeleteAccountCredential(const std::string& profileId)
{
    if (Error e = checkCredentialTexts(profileId, {}); e.failed())
        return e;
    if (const auto& loaded = loadSecretApi(); !loaded.ok())
        return loaded.error;
    const Deadline deadline;
    auto service = openService(deadline);
    if (!service.ok())
        return service.error;
    auto items = findItems(service.value.get(), credentialTarget(profileId), SECRET_SEARCH_NONE, deadline);
    if (!items.ok())
        return items.error;
    CallError error;
    for (GList* node = items.value.get(); node; node = node->next) {
        if (!api().secret_item_delete_sync(static_cast<SecretItem*>(node->data), deadline.cancellable(), error.out()))
            return callFailure("cannot delete the credential", error, deadline);
    }
    return {};
}

} // namespace orvane::platform
