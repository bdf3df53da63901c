// ca_domain: a control's value against the domain text of its descriptor
// (see ca_domain.cpp).
#pragma once

// 1 when value lies in the domain, or the domain is "?" or not in the
// catalogue's notation (nothing to check); 0 when it lies outside. NaN lies
// outside every described domain. isDouble: the control holds a double.
int zq_CaManager_ValueInDomain(const char *domain, int isDouble, double value);
