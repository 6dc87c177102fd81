/*
 * Fixes the behavior of the error chain and of the result type built on it. An error is a list of
 * links, each with a message and possibly a kind, and its text joins the messages from the
 * outermost inwards. The tests cover wrapping, kinds, system codes and the joining of several
 * failures, with success as the empty case throughout.
 */
#include "base/error.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Kinds are told apart by identity and not by name, and errors are given their address, so these
// objects must outlive the errors that refer to them.
const ErrorKind notFound{"not found"};
const ErrorKind otherKind{"other"};

TEST(Error, EmptyMeansSuccess)
{
    const Error e;
    EXPECT_TRUE(e.ok());
    EXPECT_FALSE(e.failed());
    EXPECT_EQ(e.text(), "");
    EXPECT_FALSE(e.is(notFound));
    // Wrapping a success stays a success, so a caller can wrap a result without testing it first.
    EXPECT_TRUE(Error::wrap("context", Error()).ok());
}

TEST(Error, WrapAddsContextInFront)
{
    const Error inner("version resource is missing");
    const Error outer = Error::wrap("cannot read Wow.exe version", inner);
    const Error top = Error::wrap("install Wow.exe", outer);
    EXPECT_EQ(top.text(), "install Wow.exe: cannot read Wow.exe version: version resource is missing");
    // message() is the outermost link alone, while text() covers the whole chain and cause() gives
    // the rest of it.
    EXPECT_EQ(top.message(), "install Wow.exe");
    EXPECT_EQ(top.cause().text(), "cannot read Wow.exe version: version resource is missing");
    EXPECT_EQ(inner.text(), "version resource is missing");
}

TEST(Error, KindIsFoundAnywhereInTheChain)
{
    // The kind sits on the innermost link, two wraps down, and is() still has to find it.
    const Error inner("no such file", &notFound);
    const Error wrapped = Error::wrap("b", Error::wrap("a", inner));
    EXPECT_TRUE(wrapped.is(notFound));
    EXPECT_FALSE(wrapped.is(otherKind));
    // A wrap can also bring a kind of its own when the inner error has none.
    EXPECT_TRUE(Error::wrap("c", Error("plain"), &otherKind).is(otherKind));
    // Same name, different sentinel: not the same kind.
    const ErrorKind lookalike{"not found"};
    EXPECT_FALSE(wrapped.is(lookalike));
}

TEST(Error, AMarkAddsAKindAndKeepsTheText)
{
    static const ErrorKind first{"first"};
    static const ErrorKind second{"second"};
    const Error plain = Error::wrap("get x", Error("connection refused"));
    // marked() returns a new error: the original below still lacks the kind.
    const Error marked = plain.marked(first);
    EXPECT_EQ(marked.text(), "get x: connection refused");
    EXPECT_TRUE(marked.is(first));
    EXPECT_FALSE(plain.is(first));
    // A link that carries a kind keeps it.
    EXPECT_TRUE(marked.marked(second).is(first));
    // The link already carries `first`, so the second mark is not recorded at all.
    EXPECT_FALSE(marked.marked(second).is(second));
    // Marking a success does not turn it into a failure.
    EXPECT_TRUE(Error().marked(first).ok());
}

TEST(Error, SystemCodeTravelsWithTheChain)
{
    const std::error_code code = std::make_error_code(std::errc::permission_denied);
    const Error wrapped = Error::wrap("open settings", Error::fromSystem(code));
    EXPECT_EQ(wrapped.systemCode(), code);
    // The message text comes from the platform, so it is taken from the code and not spelled out.
    EXPECT_EQ(wrapped.text(), "open settings: " + code.message());
    // An error without a system code yields an empty one, which tests as false.
    EXPECT_FALSE(Error("plain").systemCode());
}

TEST(Error, JoinKeepsEveryFailureOnItsOwnLine)
{
    EXPECT_TRUE(joinErrors({}).ok());
    // Successes in the list are dropped, so a list of nothing else is a success too.
    EXPECT_TRUE(joinErrors({Error(), Error()}).ok());
    const Error one("remove a: permission denied", &notFound);
    // With one real failure among successes, its kind can still be found.
    EXPECT_TRUE(joinErrors({Error(), one}).is(notFound));
    EXPECT_EQ(joinErrors({one, Error(), Error("remove b: busy")}).text(),
              "remove a: permission denied\nremove b: busy");
}

TEST(Result, HoldsValueOrError)
{
    const Result<int> good{42, {}};
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(good.value, 42);

    const auto bad = Result<std::string>::failure(Error("boom"));
    EXPECT_FALSE(bad.ok());
    // A failed result still has a value, which is default-constructed: here the empty string.
    EXPECT_EQ(bad.value, "");
    EXPECT_EQ(bad.error.text(), "boom");
}

} // namespace
} // namespace orvane
