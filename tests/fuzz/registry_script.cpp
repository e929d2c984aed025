// The registry-script parser and runner, with the module path substituted. The input is the
// module path (its length in the first byte) and then a script. Any script must leave no key
// open, and unregistering takes away every removable key it names. The path, whatever its
// bytes, must arrive as the one value it stands for and change nothing else of a script.
#include <set>

#include "fakes/fake_registry.h"
#include "frame/registry_script.h"
#include "fuzz.h"

namespace tarnix {
namespace {

using platform::Hive;

// A class's script in the shape of the library's own.
constexpr char kClassScript[] = R"(HKCR
{
	Tarnix.Data.1 = s 'Data Class'
	{
		CLSID = s '{1D3F652A-5DA9-4073-8C6B-4902954F4EC2}'
	}
	NoRemove CLSID
	{
		ForceRemove {1D3F652A-5DA9-4073-8C6B-4902954F4EC2} = s 'Data Class'
		{
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
		}
	}
}
)";

std::vector<uint8_t> Text(const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

void CheckTheModulePath(const std::string& path) {
    const frame::ParsedScript script = frame::ParseRegistryScript(kClassScript, {{"MODULE", path}});
    FUZZ_CHECK(script.ok);
    fakes::FakeRegistry registry;
    FUZZ_CHECK(frame::RunRegistryScript(registry, script, true) == platform::kSuccess);
    const std::string clsid = "CLSID\\{1D3F652A-5DA9-4073-8C6B-4902954F4EC2}";
    const fakes::FakeRegistry::Value* server = registry.Find(Hive::ClassesRoot, clsid + "\\InprocServer32", "");
    FUZZ_CHECK(server && server->type == platform::kRegSz && server->data == Text(path));
    const fakes::FakeRegistry::Value* model =
        registry.Find(Hive::ClassesRoot, clsid + "\\InprocServer32", "ThreadingModel");
    FUZZ_CHECK(model && model->data == Text("Apartment"));
    const std::vector<std::string> keys = registry.KeysBelow(Hive::ClassesRoot, "");
    const std::vector<std::string> expected = {"hkcr\\clsid",
                                               "hkcr\\clsid\\{1d3f652a-5da9-4073-8c6b-4902954f4ec2}",
                                               "hkcr\\clsid\\{1d3f652a-5da9-4073-8c6b-4902954f4ec2}\\inprocserver32",
                                               "hkcr\\clsid\\{1d3f652a-5da9-4073-8c6b-4902954f4ec2}\\programmable",
                                               "hkcr\\tarnix.data.1",
                                               "hkcr\\tarnix.data.1\\clsid"};
    FUZZ_CHECK(keys == expected);
    FUZZ_CHECK(frame::RunRegistryScript(registry, script, false) == platform::kSuccess);
    FUZZ_CHECK(registry.KeysBelow(Hive::ClassesRoot, "") == std::vector<std::string>{"hkcr\\clsid"});
    FUZZ_CHECK(registry.open_handles() == 0);
}

// The paths of the keys that unregistering removes.
void Removable(const std::vector<frame::ScriptKey>& keys, const std::string& parent, std::vector<std::string>* out) {
    for (const frame::ScriptKey& key : keys) {
        if (key.is_value) continue;
        const std::string path = parent.empty() ? key.name : parent + "\\" + key.name;
        if (key.no_remove)
            Removable(key.children, path, out);
        else
            out->push_back(path);
    }
}

void CheckAnyScript(const std::string& path, const std::string& text) {
    const frame::ParsedScript script = frame::ParseRegistryScript(text, {{"MODULE", path}});
    FUZZ_CHECK(script.ok == script.error.empty());
    fakes::FakeRegistry registry;
    const long registered = frame::RunRegistryScript(registry, script, true);
    FUZZ_CHECK(script.ok || registered != platform::kSuccess);
    FUZZ_CHECK(registry.open_handles() == 0);
    FUZZ_CHECK(frame::RunRegistryScript(registry, script, false) == (script.ok ? platform::kSuccess : registered));
    FUZZ_CHECK(registry.open_handles() == 0);
    for (const frame::ScriptRoot& root : script.roots) {
        std::vector<std::string> removable;
        Removable(root.keys, "", &removable);
        for (const std::string& key : removable) FUZZ_CHECK(!registry.HasKey(root.hive, key));
    }
}

}  // namespace
}  // namespace tarnix

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tarnix::fuzz::Input input(data, size);
    const std::string path = input.Bytes(input.Byte());
    tarnix::CheckTheModulePath(path);
    tarnix::CheckAnyScript(path, input.Rest());
    return 0;
}
