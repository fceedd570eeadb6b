// The table fixture with the round's handlers and the round's packet builders, for the round tests
// and the tests that play a round.
#pragma once
#include "round/bottom.h"
#include "round/calling.h"
#include "round/deal.h"
#include "round/trump.h"
#include "view/view.h"
#include "support/round_packets.h"
#include "support/table_fixture.h"
