#include "wordserver/ServerContainer.h"

#include "service/ServerMethodsClass.h"

namespace wordserver {

TServerContainer3::TServerContainer3(const TServerPorts& ports)
    : TServerContainer3(TServerSettings { ports, "0.0.0.0", nullptr })
{ }

TServerContainer3::TServerContainer3(const TServerSettings& settings)
{
    DSServer1.AutoStart = true;
    DSServer1.HideDSAdmin = false;

    DSTCPServerTransport1.Port = settings.ports.tcp;
    DSTCPServerTransport1.BindAddress = settings.bindAddress;
    DSTCPServerTransport1.PoolSize = 0;
    DSTCPServerTransport1.BufferKBSize = 32;

    DSServerClass1.LifeCycle = "Session";
    DSServerClass1.OnGetClass = [this](auto& sender, auto*& cls) { DSServerClass1GetClass(sender, cls); };

    DSHTTPService1.HttpPort = settings.ports.http;
    DSHTTPService1.BindAddress = settings.bindAddress;
    DSHTTPService1.AccessLog = settings.accessLog;
    DSHTTPService1.RESTContext = "rest";
    DSHTTPService1.DSPort = 211;
    DSHTTPService1.Active = false;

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
    DSServer1.Stop();
}

} // namespace wordserver
