// The page modules by name, read from src/page_scripts as the app embeds them, and run in a jsdom
// window under the name the page's console gives them.
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const SCRIPTS = path.join(__dirname, "..", "..", "src", "page_scripts");
const sources = new Map();

function moduleSource(name) {
  if (!sources.has(name)) sources.set(name, fs.readFileSync(path.join(SCRIPTS, name + ".js"), "utf8"));
  return sources.get(name);
}

// Runs the named modules, in order, in the window of `dom`.
function runModules(dom, ...names) {
  const context = dom.getInternalVMContext();
  for (const name of names) new vm.Script(moduleSource(name), { filename: "kelo/" + name + ".js" }).runInContext(context);
}

module.exports = { moduleSource, runModules };
