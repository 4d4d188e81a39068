#pragma once

// The program's settings key under the current user. Every setting of the
// program lives below it: the language ("Lang"), the controller link
// (exchange/link_settings.h), the printed-card-number dialog's subkey
// "OverPrint" and the events viewer's column widths (subkey
// "TfrmEventsKitDBGrid").
constexpr char AppRegKey[] = "\\Software\\Kormeth\\VESKCfg2\\";
