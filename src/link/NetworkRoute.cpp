#include "link/NetworkRoute.h"

namespace {
// Stands for the connection the handheld's connection manager gave out: the desktop's network
// is managed outside the program, so the route is always up once asked for.
int g_route = 0;
}  // namespace

void EstablishRoute(HROUTE* route) {
    *route = &g_route;
}

bool IsRouteConnected(HROUTE route) {
    return route != nullptr;
}

void ReleaseRoute(HROUTE* route) {
    *route = nullptr;
}
