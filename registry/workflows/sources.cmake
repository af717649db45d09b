# The pairing workflows build into the Bluetooth engine library
# (registry/bluetooth/CMakeLists.txt), which includes this list.
set(REGISTRY_WORKFLOWS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KWTransaction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWSagaOperand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWRoutingSlipEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWRoutingSlip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWSagaTransactionCreateUnpairTriggerFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWMassUnpairer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWSagaRegistryTransactions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWSagaDaemonTransactions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWSagaUnpairTransactions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWSagaMigrationTransactions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWWatchPusher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWSagaPairingTransactions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWPhoneMigrator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWSagaTransactionPairing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWLockStateWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWMigrationKeyPusher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KWMigrationAutoTrigger.cpp
)
set(REGISTRY_WORKFLOWS_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWSagaTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWRoutingSlipTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWSagaOperandTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWSagaServicesTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWSagaTransactionCreateUnpairTriggerFileTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWMassUnpairerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWSagaRegistryTransactionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWSagaDaemonTransactionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWSagaUnpairTransactionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWSagaMigrationTransactionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWWatchPusherTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWSagaPairingTransactionsTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWPhoneMigratorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWSagaTransactionPairingTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWMigrationEndToEndTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWMigrationKeyPusherTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/KWMigrationAutoTriggerTests.cpp
)
# The steps' tests fill the service registry with the real state machine,
# root commander (against the privileged daemon in process) and registry.
set(REGISTRY_WORKFLOWS_TEST_LIBS registry_statemachine registry_privileged kq_testing_registry kq_testing_twinsync)
