/*
 * Wires one server to a TCP transport, an HTTP service and the class it publishes, and starts it
 * as the last step of construction. Settings go into the components first; the constructor that
 * takes only ports fills in defaults and delegates. Destruction stops the server while its
 * components still exist.
 */
#include "wordserver/ServerContainer.h"

#include "WebPages.h"
#include "service/ServerMethodsClass.h"

namespace wordserver {

TServerContainer3::TServerContainer3(const TServerPorts& ports)
    : TServerContainer3(TServerSettings { ports, "0.0.0.0", nullptr, {} })
{ }

TServerContainer3::TServerContainer3(const TServerSettings& settings)
    : FTLS(settings.tls)
{
    DSServer1.AutoStart = true;
    DSServer1.HideDSAdmin = false;
    // RunConsoleServer has already capped this: a descriptor limit of 1024 allows at most 1024 -
    // (64 + 32) = 928.
    DSServer1.MaxConnections = settings.maxConnections;
    DSServer1.SignIn = settings.signIn;

    DSTCPServerTransport1.Port = settings.ports.tcp;
    DSTCPServerTransport1.BindAddress = settings.bindAddress;
    DSTCPServerTransport1.PoolSize = 0;
    DSTCPServerTransport1.BufferKBSize = 32;
    DSTCPServerTransport1.TLS = FTLS.get();

    DSServerClass1.LifeCycle = "Session";
    // Captures this, so the container must stay at its address while the server can call back;
    // copying is deleted.
    DSServerClass1.OnGetClass = [this](auto& sender, auto*& cls) { DSServerClass1GetClass(sender, cls); };

    DSHTTPService1.HttpPort = settings.ports.http;
    DSHTTPService1.BindAddress = settings.bindAddress;
    DSHTTPService1.AccessLog = settings.accessLog;
    DSHTTPService1.TLS = FTLS.get();
    DSHTTPService1.RESTContext = "rest";
    DSHTTPService1.DSPort = 211;
    DSHTTPService1.Active = false;
    // The browser client, at / of the HTTP port; its calls go over WebSocket at /remoting/ws.
    DSHTTPService1.AddPage("/", "text/html; charset=utf-8", web::IndexHtml);
    DSHTTPService1.AddPage("/remoting.js", "text/javascript; charset=utf-8", web::RemotingJs);
    DSHTTPService1.AddPage("/wordlist.js", "text/javascript; charset=utf-8", web::WordListJs);
    DSHTTPService1.AddPage("/client.js", "text/javascript; charset=utf-8", web::ClientJs);
    DSHTTPService1.AddPage("/client.css", "text/css; charset=utf-8", web::ClientCss);
    // Named by the page, so that a browser does not ask for /favicon.ico, which is not there.
    DSHTTPService1.AddPage("/icon.svg", "image/svg+xml", web::IconSvg);
    DSHTTPService1.OriginPolicy.AllowedOrigins = settings.allowedOrigins;
    DSHTTPService1.OriginPolicy.ServerNames = settings.serverNames;

    // Must stay last: with AutoStart set this starts the server, so ports, TLS, pages and origins
    // have to be in place.
    DSServer1.Loaded();
}

TServerContainer3::~TServerContainer3()
{
    DataModuleDestroy();
}

void TServerContainer3::DSServerClass1GetClass(
    remoting::TDSServerClass&, const remoting::TDSClass*& persistentClass)
{
    persistentClass = &service::ServerMethodsClass();
}

void TServerContainer3::DataModuleDestroy()
{
    // When RunConsoleServer's guard has already stopped the server, this is a second Stop on it.
    DSServer1.Stop();
}

} // namespace wordserver
