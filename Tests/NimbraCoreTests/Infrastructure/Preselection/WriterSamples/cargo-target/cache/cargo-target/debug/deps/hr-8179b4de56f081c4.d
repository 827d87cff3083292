/tmp/writers3/kvw3/.cache/cargo-target/debug/deps/hr-8179b4de56f081c4: src/main.rs

/tmp/writers3/kvw3/.cache/cargo-target/debug/deps/hr-8179b4de56f081c4.d: src/main.rs

src/main.rs:
