/*
 * Start asks every registered class for its description, files it by name in FPublished and then
 * starts the transports; Stop takes this down in reverse. A call is looked up with FindMethod and
 * then run by Invoke within its session. FLock guards the lists and the starting and stopping,
 * while lookups read FPublished without it, so the map must not change while calls are running.
 */
#include "platform/remoting/TDSServer.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSServerClass.h"
#include "platform/remoting/TDSTransport.h"

#include <algorithm>

namespace remoting {

namespace {

std::string Plural(std::size_t n, const char* word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

} // namespace

TDSServer::~TDSServer()
{
    Stop();
}

bool TDSServer::TryBeginCall()
{
    // Counting first and comparing after keeps two threads from sharing the last place: with
    // MaxCalls 4096 the 4096th caller gets in, while the 4097th sees 4097 and takes its count
    // back.
    if (++FCalls <= MaxCalls)
        return true;
    --FCalls;
    return false;
}

void TDSServer::Loaded()
{
    if (AutoStart)
        Start();
}

void TDSServer::Start()
{
    std::lock_guard lock(FLock);
    if (FStarted)
        return;
    FBudget.SetLimit(MaxBytesInFlight);
    FPublished.clear();
    for (auto* serverClass : FClasses) {
        const auto& cls = serverClass->GetClass();
        // GetClass may throw, but no transport has started yet, so the server just stays stopped.
        // Of two classes with one name, the later registered wins.
        FPublished[cls.Name()] = { serverClass, &cls };
    }
    std::size_t started = 0;
    try {
        for (; started < FTransports.size(); ++started)
            FTransports[started]->Start();
    } catch (...) {
        // If the third transport throws, started is 2, so the second and then the first are
        // stopped; the one that failed is not.
        while (started > 0)
            FTransports[--started]->Stop();
        FPublished.clear();
        throw;
    }
    FStarted = true;
}

void TDSServer::Stop()
{
    std::lock_guard lock(FLock);
    if (!FStarted)
        return;
    // Transports go first, as the calls they carry use the map and the instances released below.
    for (auto it = FTransports.rbegin(); it != FTransports.rend(); ++it)
        (*it)->Stop();
    for (auto* serverClass : FClasses)
        serverClass->ReleaseServerInstance();
    FPublished.clear();
    FStarted = false;
}

bool TDSServer::Started() const
{
    std::lock_guard lock(FLock);
    return FStarted;
}

TDSMethodRef TDSServer::FindMethod(std::string_view className, std::string_view methodName) const
{
    auto found = FPublished.find(className);
    if (found == FPublished.end())
        throw EMethodNotFound("Server class " + std::string(className) + " not found");
    auto [serverClass, cls] = found->second;
    const auto* method = cls->FindMethod(methodName);
    if (!method)
        throw EMethodNotFound(
            "Server method " + std::string(className) + "." + std::string(methodName) + " not found");
    return { serverClass, cls, method };
}

TDSMethodRef TDSServer::FindMethod(std::string_view text) const
{
    // A class name may hold dots itself; a method name holds none.
    auto dot = text.rfind('.');
    if (dot == std::string_view::npos)
        throw EMethodNotFound("Command \"" + std::string(text) + "\" is not of the form Class.Method");
    return FindMethod(text.substr(0, dot), text.substr(dot + 1));
}

TDSValue TDSServer::Invoke(TDSSession& session, const TDSMethodRef& ref, std::span<TDSValue> args) const
{
    const auto& params = ref.method->params;
    auto name = [&] { return ref.cls->Name() + "." + ref.method->name; };
    if (args.size() != params.size())
        throw rtl::EArgumentException(
            name() + " takes " + Plural(params.size(), "argument") + ", not " + std::to_string(args.size()));
    for (std::size_t i = 0; i < params.size(); ++i)
        if (args[i].kind != params[i])
            throw rtl::EArgumentException("Argument " + std::to_string(i) + " of " + name() + " must be a "
                + protocol::KindName(params[i]) + ", not " + protocol::KindName(args[i].kind));

    auto& serverClass = *ref.serverClass;
    // The temporary instance lives to the end of the full expression, thus until the method has
    // returned.
    if (serverClass.LifeCycle == "Invocation")
        return ref.method->invoke(ref.cls->CreateInstance().get(), args);
    // Keyed by the TDSServerClass, so the lambda runs at the session's first call to it. The
    // session shares ownership of a "Server" instance too, which therefore outlives
    // ReleaseServerInstance while a session holds it.
    void* instance = session.Instance(&serverClass, [&] {
        return serverClass.LifeCycle == "Server" ? serverClass.ServerInstance(*ref.cls)
                                                 : ref.cls->CreateInstance();
    });
    return ref.method->invoke(instance, args);
}

void TDSServer::RegisterClass(TDSServerClass& serverClass)
{
    std::lock_guard lock(FLock);
    // A class added while the server runs is published at the next Start.
    FClasses.push_back(&serverClass);
}

void TDSServer::UnregisterClass(TDSServerClass& serverClass)
{
    std::lock_guard lock(FLock);
    std::erase(FClasses, &serverClass);
}

void TDSServer::RegisterTransport(TDSTransport& transport)
{
    std::lock_guard lock(FLock);
    FTransports.push_back(&transport);
}

void TDSServer::UnregisterTransport(TDSTransport& transport)
{
    std::lock_guard lock(FLock);
    std::erase(FTransports, &transport);
}

} // namespace remoting
