// Bringing up a network route before the first session. The desktop has no connection manager:
// the route is always there, so this only records that it was asked for.
#pragma once

using HROUTE = void*;

// Brings the route up and puts its handle into *route.
void EstablishRoute(HROUTE* route);
bool IsRouteConnected(HROUTE route);
void ReleaseRoute(HROUTE* route);
