/*
 * Builds the connection base classes and passes BeforeConnect on to the report's handler, leaving
 * the caller's flag untouched when there is no report or handler.
 */
#include "report/core/model/vez_database.h"

TvezCustomDatabase::TvezCustomDatabase(TComponent* AOwner)
    : TvezDialogComponent(AOwner)
{
}

TvezCustomDatabase::~TvezCustomDatabase() = default;

void TvezCustomDatabase::BeforeConnect(bool& connected)
{
    if (TvezReportLink* report = GetReport(); report && report->OnBeforeConnect)
        report->OnBeforeConnect(this, connected);
}

TvezDBComponents::TvezDBComponents(TComponent* AOwner)
    : TComponent(AOwner)
{
}

TvezDBComponents::~TvezDBComponents() = default;
