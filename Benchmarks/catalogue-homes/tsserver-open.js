// Opens one JavaScript file in TypeScript's language server as an editor does, so that it fetches
// the typings the file's imports lack (its typings installer, into its own cache), then quits.
const { spawn } = require("child_process");
const path = require("path");
const file = process.argv[2];
const root = require("child_process").execSync("npm root -g").toString().trim();
const server = spawn(process.execPath, [path.join(root, "typescript/lib/tsserver.js")], { stdio: ["pipe", "pipe", "inherit"] });
let seq = 0;
const send = (command, args) => server.stdin.write(JSON.stringify({ seq: ++seq, type: "request", command, arguments: args }) + "\n");
send("open", { file });
setTimeout(() => send("semanticDiagnosticsSync", { file }), 2000);
setTimeout(() => { send("exit", {}); setTimeout(() => process.exit(0), 2000); }, 45000);
server.stdout.on("data", () => {});
