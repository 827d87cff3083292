/tmp/writers3/kvw3/.cache/cargo-target/debug/hr: /tmp/writers3/kvw3/src/hr/src/main.rs
