#pragma once
// Feeds the framework's complication collection of a watch from this
// process's complication store of that watch (the watch apps' complications).
void QELDInstallComplicationCollectionFeeder();
