/*
 * Keeps an error as a chain of immutable nodes, from the outermost context down to the first
 * cause. Copies and wrappers share nodes through shared pointers, so adding context or a kind
 * makes one new node and leaves existing errors as they were. Searches for a kind or a system code
 * walk the chain from the outside in.
 */
#include "base/error.h"

namespace orvane {

namespace {
// message() returns a reference, so an empty error needs a string that outlives the call.
const std::string emptyText;
}

Error::Error(std::string message, const ErrorKind* kind)
    : m_node(std::make_shared<const Node>(Node{std::move(message), kind, {}, nullptr}))
{
}

Error Error::fromSystem(std::error_code code)
{
    return Error(std::make_shared<const Node>(Node{code.message(), nullptr, code, nullptr}));
}

Error Error::fromSystem(std::string message, std::error_code code, const ErrorKind* kind)
{
    return Error(std::make_shared<const Node>(Node{std::move(message), kind, code, nullptr}));
}

Error Error::wrap(std::string context, Error cause, const ErrorKind* kind)
{
    if (cause.ok())
        return {};
    return Error(std::make_shared<const Node>(Node{std::move(context), kind, {}, std::move(cause.m_node)}));
}

Error Error::marked(const ErrorKind& kind) const
{
    // Just the outermost link is tested; a kind deeper in the chain does not prevent the marking.
    if (!m_node || m_node->kind)
        return *this;
    return Error(std::make_shared<const Node>(Node{m_node->message, &kind, m_node->code, m_node->cause}));
}

std::string Error::text() const
{
    std::string out;
    for (const Node* n = m_node.get(); n; n = n->cause.get()) {
        if (n != m_node.get())
            out += ": ";
        out += n->message;
    }
    return out;
}

const std::string& Error::message() const
{
    return m_node ? m_node->message : emptyText;
}

Error Error::cause() const
{
    return m_node ? Error(m_node->cause) : Error();
}

bool Error::is(const ErrorKind& kind) const
{
    for (const Node* n = m_node.get(); n; n = n->cause.get()) {
        if (n->kind == &kind)
            return true;
    }
    return false;
}

std::error_code Error::systemCode() const
{
    for (const Node* n = m_node.get(); n; n = n->cause.get()) {
        // A code of value zero tests false, so links made from a message alone are passed over.
        if (n->code)
            return n->code;
    }
    return {};
}

Error joinErrors(const std::vector<Error>& errors)
{
    std::string text;
    std::size_t count = 0;
    Error only;
    for (const Error& e : errors) {
        if (e.ok())
            continue;
        if (count++ > 0)
            text += '\n';
        text += e.text();
        // Used when exactly one failure was found; with more, the joined text becomes a fresh
        // error without kinds or codes.
        only = e;
    }
    if (count == 0)
        return {};
    // A single failure keeps its kinds and system code.
    return count == 1 ? only : Error(text);
}

} // namespace orvane
