// Saves one contact into the store under $KQ_ROOT, as another process would:
//   contacts_seed_tool <identifier> <given name>
#include <cstdio>

#include "platform/stores/contacts/PCContactStore.h"

int main(int argc, char** argv) {
    if (argc != 3) return 64;
    auto store = PCContactStore::init();
    if (!store) return 1;
    auto contact = PCMutableContact::initWithIdentifier(argv[1]);
    contact->setGivenName(std::string(argv[2]));
    auto request = PCSaveRequest::init();
    request->addContact(contact);
    KQErrorRef error;
    if (!store->executeSaveRequestError(request, &error)) {
        std::fprintf(stderr, "save failed: %s\n", error ? error->description().c_str() : "");
        return 1;
    }
    return 0;
}
